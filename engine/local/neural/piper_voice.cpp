/*
 * Loads a piper voice into the sherpa-onnx runtime and speaks phoneme sentences with it. Load
 * reads the voice's settings, builds the token table and an extended copy of the model in memory,
 * and hands both to the runtime by path. Speak turns the sentences into one flat array of code
 * points with a length per sentence, generates under a lock and copies the samples out before the
 * runtime's result is freed.
 */
#include "engine/local/neural/piper_voice.h"

#include <sherpa-onnx/c-api/c-api.h>

#include <cstring>

#include "engine/local/neural/memory_file.h"

namespace vl {
namespace {

// Owns one result of the runtime's generate call.
struct GeneratedAudio {
  const SherpaOnnxGeneratedAudio* audio;
  ~GeneratedAudio() {
    if (audio) SherpaOnnxDestroyOfflineTtsGeneratedAudio(audio);
  }
};

// Appends the code points of UTF-8 text; false on a malformed sequence.
bool AppendCodePoints(const std::string& s, std::vector<int32_t>* out) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, and 0 marks a byte that cannot start one. For C9 99
    // the length is 2, v starts as 9, and 9 * 64 + 25 = 601, which is U+0259.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    int32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) return false;
      v = (v << 6) | (cc & 0x3F);
    }
    out->push_back(v);
    i += len;
  }
  return true;
}

}  // namespace

std::unique_ptr<PiperVoice> PiperVoice::Load(const std::string& folder, const std::string& name, int threads,
                                             std::string* why) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<PiperVoice> voice(new PiperVoice());
  const std::string base = folder + "/" + name + ".onnx";
  if (!ReadPiperVoiceConfig(base + ".json", &voice->config_, why)) return nullptr;

  // The runtime's loader wants a token table and metadata entries that the
  // voice's own files do not carry; both are derived in memory, so the
  // installed model stays exactly as the hub sent it.
  MemoryFile tokens, model;
  const std::string tokensText = PiperTokensText(voice->config_);
  const std::string metadata = PiperMetadataBytes(voice->config_);
  if (!tokens.Create(name + "-tokens", why) || !tokens.Append(tokensText.data(), tokensText.size(), why)) return nullptr;
  // The metadata must follow the complete model bytes, since it is parsed as further fields of the
  // same message.
  if (!model.Create(name + "-model", why) || !model.AppendFile(base, why) ||
      !model.Append(metadata.data(), metadata.size(), why))
    return nullptr;
  // The config holds raw pointers into these strings, so they have to stay alive until the runtime
  // has been created.
  const std::string modelPath = model.path();
  const std::string tokensPath = tokens.path();

  SherpaOnnxOfflineTtsConfig config;
  // Zeroing leaves the fields not set below null or 0, which the C API takes as unset.
  std::memset(&config, 0, sizeof(config));
  config.model.vits.model = modelPath.c_str();
  config.model.vits.tokens = tokensPath.c_str();
  config.model.vits.noise_scale = voice->config_.noiseScale;
  config.model.vits.noise_scale_w = voice->config_.noiseW;
  config.model.vits.length_scale = voice->config_.lengthScale;
  config.model.num_threads = threads > 0 ? threads : 1;
  config.model.provider = "cpu";
  config.max_num_sentences = 1;
  voice->tts_ = SherpaOnnxCreateOfflineTts(&config);
  if (!voice->tts_) {
    *why = "the ONNX runtime could not load voice " + name + " from " + folder;
    return nullptr;
  }
  return voice;
}

PiperVoice::~PiperVoice() {
  // Also runs when Load gives up early, with tts_ still null.
  if (tts_) SherpaOnnxDestroyOfflineTts(tts_);
}

bool PiperVoice::Speak(const std::vector<std::string>& sentences, float speed, std::vector<float>* samples,
                       std::string* why) const {
  samples->clear();
  std::vector<int32_t> codePoints, lengths;
  for (const std::string& s : sentences) {
    const size_t before = codePoints.size();
    if (!AppendCodePoints(s, &codePoints)) {
      *why = "the phonemizer gave malformed text";
      return false;
    }
    // An empty sentence gets no length entry, and the lengths still add up to the number of code
    // points: "ab", "", "c" give three code points with lengths 2 and 1.
    if (codePoints.size() > before) lengths.push_back(static_cast<int32_t>(codePoints.size() - before));
  }
  if (lengths.empty()) return true;  // nothing to say

  SherpaOnnxGenerationConfig gen;
  std::memset(&gen, 0, sizeof(gen));
  gen.speed = speed;
  gen.silence_scale = 0.2f;
  // Taken only after the loop, because growing the vectors can move their data.
  gen.phoneme_codepoints = codePoints.data();
  gen.phoneme_codepoints_lens = lengths.data();
  gen.phoneme_codepoints_num_sentences = static_cast<int32_t>(lengths.size());

  std::lock_guard<std::mutex> lock(mutex_);
  // Declared after the lock, so the result is freed before the lock is released.
  GeneratedAudio out{SherpaOnnxOfflineTtsGenerateWithConfig(tts_, "", &gen, nullptr, nullptr)};
  if (!out.audio || out.audio->n < 0 || (out.audio->n > 0 && !out.audio->samples)) {
    *why = "the neural voice failed to speak";
    return false;
  }
  // Callers label the samples with the configured rate; a different real rate would change pitch
  // and speed.
  if (out.audio->sample_rate != config_.sampleRate) {
    *why = "the neural voice spoke at an unexpected rate";
    return false;
  }
  samples->assign(out.audio->samples, out.audio->samples + out.audio->n);
  return true;
}

}  // namespace vl
