#pragma once
// A timed transcript as JSON: the language, the text, and every segment
// with its words and their times.
#include <string>
#include <vector>

#include "model/chunk_recognizer.h"

namespace vl {

// {"language", "text", "segments": [{"start", "end", "text", "words":
// [{"start", "end", "word", "probability"}]}]}: times in seconds from the
// recording's start, three decimals; a word's probability only where known.
std::string WriteTranscriptJson(const std::string& language, const std::vector<TimedText>& segments);

}  // namespace vl
