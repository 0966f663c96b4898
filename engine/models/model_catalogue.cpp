/*
 * Builds the list of speech models that can be fetched and answers lookups in it. Small builder
 * functions turn rows of name, size and SHA-256 into ModelEntry values, and ModelCatalogue() puts
 * them together once, on its first call. FindCatalogueEntry and CatalogueNames hand that list to
 * FindEntryIn and NamesIn, which work just as well on a list the caller brings. Nothing here
 * touches the disk or the network: the store compares files with these sizes and passes the
 * digests on to the download.
 */
#include "engine/models/model_catalogue.h"

namespace vl {
namespace {

// Sizes and SHA-256 digests of the hub's main branch when the list was made
// (the large files' from the hub's large-file storage, the others from the
// files themselves). A file is installed only when it matches them.
struct KnownFile {
  const char* name;
  uint64_t size;
  const char* sha256;
};

// The tokenizer and preprocessor files are the same in tiny, base and small;
// only the configuration and the weights differ.
const KnownFile kWhisperShared[] = {
    {"preprocessor_config.json", 184990, "9b5cd03a36fbb8a627c64d98a5b5b126ead95a77720723944487311f0110b666"},
    {"tokenizer.json", 2480466, "27fc476bfe7f17299480be2273fc0608e4d5a99aba2ab5dec5374b4482d1a566"},
    {"vocab.json", 835550, "8f680bba319e01a653d2e8a5dbc17a9157179e0576e6ce74ce0c06356c6e24f9"},
    {"merges.txt", 493869, "2df2990a395e35e8dfbc7511e08c12d56018d8d04691e0133e5d63b21e154dc6"},
    {"added_tokens.json", 34604, "9715fd2243b6f06a5858b5e32950d2853f73dd5bc201aafcf76f5082a2d8acd1"},
    {"special_tokens_map.json", 2194, "e67ae3a0aaa99abcd9f187138e12db1f65c16a14761c50ef10eef2c174a7a691"},
};

// The path stays empty, so ModelEntry::RepositoryPath falls back to the name: such a file sits at
// the top of its repository. The C strings are copied into std::string, so the row may be a
// temporary.
ModelFileEntry FileOf(const KnownFile& k) { return {k.name, k.size, {}, k.sha256}; }

ModelEntry WhisperEntry(const std::string& size, std::vector<ModelFileEntry> files) {
  ModelEntry e;
  // More than a label: the name is the lookup key, and the store also names the model's folder and
  // lock file after it. Renaming an entry would leave installed copies unfound under the old name.
  e.name = "whisper-" + size;
  e.repository = "openai/whisper-" + size;
  e.task = "speech-to-text";
  e.languages = {"zh", "en"};
  e.licence = "Apache-2.0";
  e.files = std::move(files);
  return e;
}

// tiny, base and small: their own configuration and weights, the shared rest.
ModelEntry Whisper(const std::string& size, const KnownFile& config, const KnownFile& generation,
                   const KnownFile& weights) {
  // The order of this list is the order of the download and of the positions in a pull's plan. The
  // weights go last, after the small files: two own files, six shared ones and the weights make
  // nine.
  std::vector<ModelFileEntry> files = {FileOf(config), FileOf(generation)};
  for (const KnownFile& k : kWhisperShared) files.push_back(FileOf(k));
  files.push_back(FileOf(weights));
  return WhisperEntry(size, std::move(files));
}

// large-v3-turbo has 128 mel bins and one more language token: every file
// but merges.txt is its own.
ModelEntry WhisperLargeV3Turbo() {
  // A local array is enough, as FileOf copies what it needs. The merges.txt row repeats the one in
  // kWhisperShared, so a change to that file has to be made in both places.
  const KnownFile files[] = {
      {"config.json", 1256, "c5b526b3e3cd64cd8940dabb45e8ba726629e22d8ed389c29b552f9140daf04a"},
      {"generation_config.json", 3772, "cce11bfe3aaa6ae9e072ea2637caaec8795e68d9b67e655a5af16ee509681a4c"},
      {"preprocessor_config.json", 340, "7ccc62c6f2765af1f3b46c00c9b5894426835a05021c8b9c01eecb6dfb542711"},
      {"tokenizer.json", 2710337, "297b13372ac43916285644fb9687add3cc62ee2a1adb60da3dc25cc94c1871fd"},
      {"vocab.json", 1036558, "e2aa043ef015641d363d8288e7c241c85e36a5c761fb303598e0710233344387"},
      {"merges.txt", 493869, "2df2990a395e35e8dfbc7511e08c12d56018d8d04691e0133e5d63b21e154dc6"},
      {"added_tokens.json", 34648, "3c51f66c4c21f9e126970078f11ae77a78c74aee8df606ee9daba86e467108e0"},
      {"special_tokens_map.json", 2186, "baea4ea09372eb4fca86b4e4346139fd73cb807d5087e9de0948e971739c3e74"},
      {"model.safetensors", 1617824864, "542566a422ae4f3fd23f1ba11add198fca01bbf82e66e6a2857b3f608b1eb9d1"},
  };
  std::vector<ModelFileEntry> list;
  for (const KnownFile& k : files) list.push_back(FileOf(k));
  return WhisperEntry("large-v3-turbo", std::move(list));
}

// A voice of rhasspy/piper-voices: the network and its settings (phoneme
// table, sample rate), kept flat in the model's folder.
ModelEntry PiperVoice(const std::string& name, const std::string& repoFolder, const KnownFile& model,
                      const KnownFile& config) {
  ModelEntry e;
  e.name = name;
  e.repository = "rhasspy/piper-voices";
  e.task = "text-to-speech";
  e.languages = {"en"};
  e.licence = "MIT";
  // Name and path differ here: en_US-john-medium.onnx is fetched from
  // en/en_US/john/medium/en_US-john-medium.onnx but stored without the folders. The file names are
  // built from the voice's name; the two rows give just size and digest.
  e.files = {{name + ".onnx", model.size, repoFolder + "/" + name + ".onnx", model.sha256},
             {name + ".onnx.json", config.size, repoFolder + "/" + name + ".onnx.json", config.sha256}};
  return e;
}

}  // namespace

uint64_t ModelEntry::TotalBytes() const {
  uint64_t total = 0;
  // For whisper-tiny: 1983 + 3747 + 4031673 for the six shared files + 151061672 for the weights =
  // 155099075 bytes.
  for (const ModelFileEntry& f : files) total += f.size;
  return total;
}

const std::vector<ModelEntry>& ModelCatalogue() {
  // Built once, on the first call, and never changed or moved afterwards. Stores and callers keep
  // pointers into it, so it has to stay constant for the life of the program.
  static const std::vector<ModelEntry> catalogue = {
      Whisper("tiny", {"config.json", 1983, "ffdccec4f3211f4c63310f2b7098f309fe70f3952cedc5e4d11e43f5b2379b98"},
              {"generation_config.json", 3747, "a5d5325911f16e74001a72fa13d6e208eee51548f994646de1f4b4cc8b35b512"},
              {"model.safetensors", 151061672, "7ebd0e69e78190ffe1438491fa05cc1f5c1aa3a4c4db3bc1723adbb551ea2395"}),
      Whisper("base", {"config.json", 1983, "a153c53883a6799b6f056b4a8d1a515c9926d03994682ba88a7616618d7da0c1"},
              {"generation_config.json", 3807, "444b3f636d2fff89dd9ecf549e2a085b61f7ff0fa0246d4628bac6a3b8cc9ba4"},
              {"model.safetensors", 290403936, "07cadb9f25677c8d50df603e66a98fbd842cce45047139baeb16e6219a1e807b"}),
      Whisper("small", {"config.json", 1967, "e6a2b489da1b5aed65a8eb8d1e7466fa867ad5643a8bc138ba708bd56b2875c4"},
              {"generation_config.json", 3868, "71565b8ef50d0bf7a1193ed4bbed195b94e70c18894d81bba2f1233dcec3ab53"},
              {"model.safetensors", 966995080, "1d7734884874f1a1513ed9aa760a4f8e97aaa02fd6d93a3a85d27b2ae9ca596b"}),
      WhisperLargeV3Turbo(),
      PiperVoice("en_US-ljspeech-medium", "en/en_US/ljspeech/medium",
                 {"", 63531379, "6f52a751e2349abe7a76735eb09dc1875298c77ea2342ffd2fef79ff81b87f22"},
                 {"", 4972, "141d612cc0a95ed7efc1ca936b845c2364967f2e9217c5dbfcf69fc4d6c65860"}),
      PiperVoice("en_US-john-medium", "en/en_US/john/medium",
                 {"", 63531379, "789c6c875726e627ddee93d51d8727859abe9c091c3d141591f4b83c2072e988"},
                 {"", 4965, "af60f177b6b550f3d7a302720c0fb89e7f94a82b5dca464775ef63b1c69ba09a"}),
      PiperVoice("en_GB-cori-high", "en/en_GB/cori/high",
                 {"", 114219352, "470b4dd634c98f8a4850d7626ffc3dfc90774628eeef6605a6dd8f88f30a5903"},
                 {"", 4963, "9e7fb5b5671612c22f3c81cbe46c1ae87b031a4632bcb509e499dad6f1e2adec"}),
  };
  return catalogue;
}

const ModelEntry* FindCatalogueEntry(const std::string& name) { return FindEntryIn(ModelCatalogue(), name); }

const ModelEntry* FindEntryIn(const std::vector<ModelEntry>& catalogue, const std::string& name) {
  // The match is exact, case included, and the first entry wins if a name occurs twice. The
  // pointer leads into the caller's vector and dies when that vector is destroyed or reallocates.
  for (const ModelEntry& e : catalogue)
    if (e.name == name) return &e;
  return nullptr;
}

std::string CatalogueNames() { return NamesIn(ModelCatalogue()); }

std::string NamesIn(const std::vector<ModelEntry>& catalogue) {
  std::string names;
  for (const ModelEntry& e : catalogue) {
    if (!names.empty()) names += ", ";
    names += e.name;
  }
  return names;
}

}  // namespace vl
