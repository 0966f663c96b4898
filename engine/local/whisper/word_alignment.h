#pragma once
// Word times for one decoded window: its text is fed once more after
// <|notimestamps|>, the cross-attention of the model's alignment heads is
// kept per token, and dynamic time warping lays the tokens onto the audio
// frames (20 ms each). A word spans from its first token's frame to the
// next word's.
#include <string>
#include <vector>

#include "engine/local/whisper/whisper_decoder.h"
#include "engine/local/whisper/whisper_model.h"

namespace vl {

struct WhisperWord {
  double t0 = 0, t1 = 0;     // seconds
  std::string text;          // with its leading space, as the model wrote it
  double probability = 0;    // the mean of its tokens' probabilities
};

// `segments`: the text tokens of each of the window's segments, in order.
// The decoder must hold this window's audio (SetAudio); its token cache is
// used up. `pcm`, `windowSamples`: the window's audio at 16 kHz. A word's
// ends are drawn in to the sound it spans (attention runs on into the
// silence around speech). Returns the words of each segment, times from
// the window's start; empty lists when the window has no text or does not
// fit the context.
std::vector<std::vector<WhisperWord>> AlignWords(WhisperDecoder& decoder, const WhisperModel& model,
                                                 int languageToken, const std::vector<std::vector<int>>& segments,
                                                 const float* pcm, size_t windowSamples);

}  // namespace vl
