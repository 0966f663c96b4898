#pragma once
// The rules greedy decoding applies to each step's scores: the generation
// config's suppressed tokens (and those barred at the first step), and,
// with timestamps, that timestamps come in increasing pairs, the first
// token is a timestamp no later than the config allows, and a timestamp is
// taken whenever all timestamps together outweigh the best text token.
#include <vector>

#include "engine/local/whisper/whisper_config.h"

namespace vl {

// sampled: the tokens chosen so far in this window, after the prompt.
void ApplyDecodingRules(const WhisperGenerationConfig& g, bool timestamps, const std::vector<int>& sampled,
                        float* logits, int vocab);

// Index of the highest score.
int ArgMax(const float* logits, int count);

}  // namespace vl
