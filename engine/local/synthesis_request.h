#pragma once
// Reads and checks a /text2audio form as the service would.
#include <string>

#include "engine/local/synthesis_params.h"
#include "engine/server/speech_backend.h"

namespace vl {

// Reply encodings the service offers through "aue".
enum class AudioEncoding { kMp3, kPcm16k, kPcm8k, kWav };

struct SynthesisJob {
  std::string text;
  EspeakVoiceSettings voice;
  AudioEncoding encoding = AudioEncoding::kMp3;
  // A Wav reply at the voice's own rate ("rate" "native" with "aue" 6)
  // rather than the service's 16000 Hz: Wav says its rate in its header.
  bool ownRate = false;
};

// Longest "tex" accepted, in bytes.
constexpr size_t kMaxSynthesisText = 2048;

// Fills *job from the request's fields. On a bad request returns false and
// sets *errNo / *errMsg to the service's answer (501 bad parameter, 500
// text it cannot take). The token is checked by the caller.
bool ReadSynthesisRequest(const ServiceRequest& req, SynthesisJob* job, int* errNo,
                          std::string* errMsg);

}  // namespace vl
