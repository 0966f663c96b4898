#pragma once
// Text to 16 kHz mono speech: espeak-ng, then soxr to the service's rate,
// then (for the default reply) LAME.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/local/synthesis_params.h"
#include "engine/local/synthesis_voices.h"

namespace vl {

constexpr int kServiceSampleRate = 16000;
constexpr int kServiceMp3Kbps = 32;

// Speaks text into 16 kHz mono samples. Text that gives no sound at all
// (only punctuation, say) gives a short silence rather than nothing, so the
// caller always has a playable segment. False when synthesis failed.
// Text without Han characters goes to the extra voices first when there
// are some; what they do not speak, espeak-ng does. When the engine cannot
// run at all, *why (when given) says so in the user's words; it stays
// empty when only this text failed.
bool SynthesizePcm16k(const std::string& text, const EspeakVoiceSettings& settings,
                      std::vector<int16_t>* pcm, const ISynthesisVoices* voices = nullptr,
                      std::string* why = nullptr);

// The same at the rate the voice speaks (espeak-ng's, or the extra
// voice's), given in *rate: nothing is resampled.
bool SynthesizeAtOwnRate(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm,
                         int* rate, const ISynthesisVoices* voices = nullptr, std::string* why = nullptr);

// The same, encoded as 16 kHz mono CBR MP3.
bool SynthesizeMp3(const std::string& text, const EspeakVoiceSettings& settings,
                   std::string* mp3);

}  // namespace vl
