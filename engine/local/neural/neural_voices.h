#pragma once
// The installed piper voices as the local engine's English voices: each of
// the four voice choices speaks with the first installed voice of its list
// below. Text with Han characters never comes here (espeak-ng reads
// Chinese); a choice with no installed voice is left to espeak-ng too.
#include <memory>
#include <string>
#include <vector>

#include "engine/local/synthesis_voices.h"

namespace vl {

struct NeuralVoiceOptions {
  std::string modelsFolder;  // where the store keeps models
  int threads = 1;           // runtime threads per voice
};

// The catalogue names a voice choice ("0", "1", "3", "4") tries, in order.
const std::vector<std::string>& NeuralVoicesFor(const std::string& per);

// The voices of the models folder; a voice's network is loaded the first
// time a request needs it. Null when no voice is installed. *notes gets one
// line per voice choice left to espeak-ng, naming the command that fetches
// its voice.
std::shared_ptr<const ISynthesisVoices> LoadNeuralVoices(const NeuralVoiceOptions& options,
                                                         std::vector<std::string>* notes);

}  // namespace vl
