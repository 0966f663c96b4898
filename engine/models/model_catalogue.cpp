#include "engine/models/model_catalogue.h"

namespace vl {
namespace {

// The tokenizer and preprocessor files are the same in the three sizes;
// only the configuration and the weights differ.
std::vector<ModelFileEntry> WhisperFiles(uint64_t configSize, uint64_t generationSize, uint64_t weightsSize) {
  return {
      {"config.json", configSize},
      {"generation_config.json", generationSize},
      {"preprocessor_config.json", 184990},
      {"tokenizer.json", 2480466},
      {"vocab.json", 835550},
      {"merges.txt", 493869},
      {"added_tokens.json", 34604},
      {"special_tokens_map.json", 2194},
      {"model.safetensors", weightsSize},
  };
}

ModelEntry Whisper(const std::string& size, uint64_t configSize, uint64_t generationSize, uint64_t weightsSize) {
  ModelEntry e;
  e.name = "whisper-" + size;
  e.repository = "openai/whisper-" + size;
  e.task = "speech-to-text";
  e.languages = {"zh", "en"};
  e.licence = "Apache-2.0";
  e.files = WhisperFiles(configSize, generationSize, weightsSize);
  return e;
}

// A voice of rhasspy/piper-voices: the network and its settings (phoneme
// table, sample rate), kept flat in the model's folder.
ModelEntry PiperVoice(const std::string& name, const std::string& repoFolder, uint64_t modelSize, uint64_t configSize) {
  ModelEntry e;
  e.name = name;
  e.repository = "rhasspy/piper-voices";
  e.task = "text-to-speech";
  e.languages = {"en"};
  e.licence = "MIT";
  e.files = {{name + ".onnx", modelSize, repoFolder + "/" + name + ".onnx"},
             {name + ".onnx.json", configSize, repoFolder + "/" + name + ".onnx.json"}};
  return e;
}

}  // namespace

uint64_t ModelEntry::TotalBytes() const {
  uint64_t total = 0;
  for (const ModelFileEntry& f : files) total += f.size;
  return total;
}

const std::vector<ModelEntry>& ModelCatalogue() {
  static const std::vector<ModelEntry> catalogue = {
      Whisper("tiny", 1983, 3747, 151061672),
      Whisper("base", 1983, 3807, 290403936),
      Whisper("small", 1967, 3868, 966995080),
      PiperVoice("en_US-ljspeech-medium", "en/en_US/ljspeech/medium", 63531379, 4972),
      PiperVoice("en_US-john-medium", "en/en_US/john/medium", 63531379, 4965),
      PiperVoice("en_GB-cori-high", "en/en_GB/cori/high", 114219352, 4963),
  };
  return catalogue;
}

const ModelEntry* FindCatalogueEntry(const std::string& name) {
  for (const ModelEntry& e : ModelCatalogue())
    if (e.name == name) return &e;
  return nullptr;
}

std::string CatalogueNames() {
  std::string names;
  for (const ModelEntry& e : ModelCatalogue()) {
    if (!names.empty()) names += ", ";
    names += e.name;
  }
  return names;
}

}  // namespace vl
