#pragma once
// Voices other than espeak-ng's that the local engine may speak with. A set
// covers some texts and voice choices; what it does not cover, espeak-ng
// speaks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/local/synthesis_params.h"

namespace vl {

class ISynthesisVoices {
 public:
  virtual ~ISynthesisVoices() = default;

  // Speaks the text in the voice settings.per names, at settings.speedLevel
  // and settings.volumeLevel, as 16 kHz mono samples. False with the reason
  // in *why when this set has no voice for it or synthesis failed; the
  // caller then speaks with espeak-ng. Safe to call from several threads.
  virtual bool Speak(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm16k,
                     std::string* why) const = 0;
  // The same at the voice's own rate, given in *rate. Sets without a rate
  // of their own speak 16 kHz.
  virtual bool SpeakAtOwnRate(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm,
                              int* rate, std::string* why) const {
    *rate = 16000;
    return Speak(text, settings, pcm, why);
  }
};

}  // namespace vl
