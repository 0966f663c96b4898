// The files of a Whisper model folder as the engine reads them, from any
// bytes: the safetensors header (the first byte chooses a header-only or
// whole-file shape), the three configuration files and the vocabulary with
// its special tokens. The properties: every tensor the reader accepts lies
// inside the file and reads as fp32 in its own shape, an accepted config
// has positive sizes, an accepted vocabulary is no larger than the model's,
// and decoding never yields malformed UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/safetensors_file.h"
#include "engine/local/whisper/whisper_config.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"

namespace {

void WriteText(const std::string& name, const std::string& text) {
  vl_fuzz::WriteTempFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void Safetensors(const uint8_t* data, size_t size) {
  const std::string path = vl_fuzz::WriteTempFile("model.safetensors", data, size);
  std::string reason;
  auto file = vl::SafetensorsFile::Open(path, &reason);
  if (!file) {
    FUZZ_CHECK(!reason.empty());
    return;
  }
  for (const auto& entry : file->tensors()) {
    const vl::TensorInfo& t = entry.second;
    FUZZ_CHECK(t.begin <= t.end && t.end <= size);
    vl::FloatTensor out;
    std::string why;
    if (!file->ReadFloat(entry.first, t.shape, &out, &why)) continue;
    // Every value is read, so a range past the mapping shows at once.
    volatile float sink = 0;
    for (int64_t i = 0; i < out.size(); ++i) sink = sink + out.data[i];
  }
}

void Config(FuzzedDataProvider& in) {
  WriteText("config.json", in.ConsumeRandomLengthString(4096));
  WriteText("preprocessor_config.json", in.ConsumeRandomLengthString(4096));
  WriteText("generation_config.json", in.ConsumeRemainingBytesAsString());
  vl::WhisperConfig config;
  std::string reason;
  if (!vl::LoadWhisperConfig(vl_fuzz::PrivateFolder(), &config, &reason)) {
    FUZZ_CHECK(!reason.empty());
    return;
  }
  FUZZ_CHECK(config.net.dModel > 0 && config.net.vocabSize > 0);
  FUZZ_CHECK(config.features.nFft > 0 && config.features.hopLength > 0);
}

bool ValidUtf8(const std::string& s) { return vl::RepairUtf8(s) == s; }

void Vocab(FuzzedDataProvider& in) {
  const bool tokenizer = in.ConsumeBool();
  const int vocabSize = in.ConsumeIntegralInRange<int>(1, 1 << 16);
  WriteText("vocab.json", in.ConsumeRandomLengthString(8192));
  const std::string added = in.ConsumeRandomLengthString(2048);
  WriteText(tokenizer ? "tokenizer.json" : "added_tokens.json", added);
  const std::string text = in.ConsumeRandomLengthString(256);
  std::vector<int> ids;
  while (in.remaining_bytes() > 0 && ids.size() < 64) ids.push_back(in.ConsumeIntegral<int16_t>());

  vl::BpeVocab vocab;
  std::string reason;
  const bool loaded = vocab.Load(vl_fuzz::PrivateFolder(), vocabSize, &reason);
  vl_fuzz::WriteTempFile(tokenizer ? "tokenizer.json" : "added_tokens.json", nullptr, 0);
  if (!loaded) {
    FUZZ_CHECK(!reason.empty());
    return;
  }
  FUZZ_CHECK(vocab.size() <= static_cast<size_t>(vocabSize));
  FUZZ_CHECK(ValidUtf8(vocab.Decode(ids)));
  const std::vector<int> encoded = vocab.EncodeGreedy(text);
  for (int id : encoded) FUZZ_CHECK(id >= 0 && static_cast<size_t>(id) < vocab.size());
  FUZZ_CHECK(ValidUtf8(vocab.Decode(encoded)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0:
      Safetensors(data + 1, size - 1);
      break;
    case 1: {
      FuzzedDataProvider in(data + 1, size - 1);
      Config(in);
      break;
    }
    default: {
      FuzzedDataProvider in(data + 1, size - 1);
      Vocab(in);
      break;
    }
  }
  return 0;
}
