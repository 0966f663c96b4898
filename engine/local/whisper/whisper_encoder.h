#pragma once
// The Whisper audio encoder: two 3-wide convolutions with GELU (the second
// with stride 2), the stored sinusoidal positions, pre-LayerNorm
// transformer blocks and a final LayerNorm.
#include <vector>

#include "engine/local/whisper/whisper_config.h"
#include "engine/local/whisper/whisper_weights.h"

namespace vl {

// mel is [frames x melBins] (LogMelFrontEnd's layout); the result is
// [sourcePositions x dModel]. Reads the weights only: callers on several
// threads may share them.
std::vector<float> RunWhisperEncoder(const WhisperWeights& w, const WhisperNetConfig& net,
                                     const std::vector<float>& mel);

}  // namespace vl
