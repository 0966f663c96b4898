#pragma once
// One piper voice in the ONNX runtime: the network loaded once, speaking
// phoneme sentences into float samples at the voice's own rate.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/local/neural/piper_voice_config.h"

struct SherpaOnnxOfflineTts;

namespace vl {

class PiperVoice {
 public:
  // Loads NAME.onnx and NAME.onnx.json from the folder; null with the reason
  // in *why when they cannot be read or the runtime refuses them.
  static std::unique_ptr<PiperVoice> Load(const std::string& folder, const std::string& name, int threads,
                                          std::string* why);
  ~PiperVoice();
  PiperVoice(const PiperVoice&) = delete;
  PiperVoice& operator=(const PiperVoice&) = delete;

  const PiperVoiceConfig& config() const { return config_; }

  // Speaks sentences of IPA phonemes (UTF-8); speed > 1 is faster. The
  // samples (range -1..1, at config().sampleRate) replace *samples. False
  // with the reason when the runtime fails. Calls are serialised.
  bool Speak(const std::vector<std::string>& sentences, float speed, std::vector<float>* samples,
             std::string* why) const;

 private:
  PiperVoice() = default;

  PiperVoiceConfig config_;
  const SherpaOnnxOfflineTts* tts_ = nullptr;
  mutable std::mutex mutex_;
};

}  // namespace vl
