#pragma once
// A Whisper model folder in the transformers layout (config.json,
// preprocessor_config.json, generation_config.json, vocab.json,
// added_tokens.json, model.safetensors), loaded once and then only read:
// one model serves any number of WhisperState objects on any threads.
#include <memory>
#include <string>
#include <vector>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/log_mel.h"
#include "engine/local/whisper/safetensors_file.h"
#include "engine/local/whisper/simplified_chinese.h"
#include "engine/local/whisper/whisper_config.h"
#include "engine/local/whisper/whisper_weights.h"

namespace vl {

class WhisperModel;

struct WhisperLoadResult {
  std::shared_ptr<const WhisperModel> model;  // null on failure
  std::string reason;                         // why, in plain words, when null
};

class WhisperModel {
 public:
  // Any thread. A missing folder, a missing, partial or corrupt file, or a
  // model of another shape gives a null model and the reason.
  // kInt8Decoder keeps the decoder's per-token layers as int8 (about a
  // quarter of the bytes each token reads); kFloat32 runs every layer in
  // fp32, as the model file holds it.
  enum class Precision { kInt8Decoder, kFloat32 };
  static WhisperLoadResult Load(const std::string& folder, Precision precision = Precision::kInt8Decoder);

  WhisperModel(const WhisperModel&) = delete;
  WhisperModel& operator=(const WhisperModel&) = delete;

  const std::string& folder() const { return folder_; }
  const WhisperConfig& config() const { return config_; }
  const WhisperWeights& weights() const { return weights_; }
  const BpeVocab& vocab() const { return vocab_; }
  const LogMelFrontEnd& frontEnd() const { return *frontEnd_; }
  // Turns a Mandarin transcript into simplified characters; null for a
  // model without Chinese.
  const SimplifiedChinese* simplified() const { return simplified_.get(); }

  // Language codes the model knows ("en", "zh", ...), and their tokens.
  std::vector<std::string> Languages() const;
  int LanguageToken(const std::string& code) const;  // -1 when unknown
  std::string LanguageOf(int token) const;           // "" when no language token

 private:
  WhisperModel() = default;
  std::string folder_;
  WhisperConfig config_;
  std::unique_ptr<SafetensorsFile> file_;
  WhisperWeights weights_;
  BpeVocab vocab_;
  std::unique_ptr<LogMelFrontEnd> frontEnd_;
  std::unique_ptr<SimplifiedChinese> simplified_;
};

}  // namespace vl
