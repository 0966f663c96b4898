#pragma once
// One window's tokens split into timed segments at timestamp pairs, and
// where the next window starts: after the whole window when its last
// segment closed with a timestamp, else at the last timestamp that closed a
// segment, so the unfinished speech after it is read again from its start
// instead of being lost or cut.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/local/whisper/bpe_vocab.h"
#include "engine/local/whisper/whisper_config.h"

namespace vl {

struct WindowSegment {
  double t0 = 0, t1 = 0;  // seconds from the window's start
  std::string text;
  std::vector<int> tokens;  // its text tokens (for placing its words)
};

struct WindowSplit {
  std::vector<WindowSegment> segments;
  size_t advance = 0;      // samples to move on
  size_t keptTokens = 0;   // the leading tokens the segments came from
};

// tokens: the window's tokens after the prompt, without the end token.
WindowSplit SplitWindow(const BpeVocab& vocab, const WhisperGenerationConfig& g, const std::vector<int>& tokens,
                        bool timestamps, size_t windowSamples);

}  // namespace vl
