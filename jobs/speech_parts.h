#pragma once
// Where a long spoken text is cut into several files: before each chapter
// heading, and (or) at the first sentence after every N minutes of speech.
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/spoken_segments.h"

namespace vl {

struct FrameRange {
  int64_t from = 0, to = 0;
  std::string heading;  // the heading line it starts with, "" if none
};

// The parts of [0, frames), in order, at least one. A part never starts
// inside a sentence.
std::vector<FrameRange> SpeechParts(const std::vector<SpokenSegment>& segments, int64_t frames, int sampleRate,
                                    bool atChapters, int everyMinutes);

// Copies frames [from, to) of a raw PCM file of `frameBytes` a frame into
// a new file; "" or why not.
std::string CopyPcmFrames(const std::string& in, const std::string& out, int64_t from, int64_t to, int frameBytes);

}  // namespace vl
