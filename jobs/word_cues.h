#pragma once
// Subtitle cues cut from timed words: each cue no longer than a reader can
// follow (seconds, lines, characters per line), never cut inside a word,
// and cut after a phrase's end (a comma, a full stop) where one is near.
#include <string>
#include <vector>

#include "model/chunk_recognizer.h"
#include "text/subtitle_writer.h"

namespace vl {

struct CueLimits {
  double maxSeconds = 7.0;
  int maxLineChars = 42;  // characters (code points), not bytes
  int maxLines = 2;
};

// The cues of words in time order. Words of languages written without
// spaces (Chinese, Japanese) are cut into single characters first, their
// times shared out, and are joined without spaces. A word longer than a
// line, or than the time limit, makes a cue of its own.
std::vector<SubtitleCue> CuesFromWords(const std::vector<TimedWord>& words, const CueLimits& limits);

// Characters of UTF-8 text (code points; a malformed byte counts as one).
size_t CharacterCount(const std::string& text);

}  // namespace vl
