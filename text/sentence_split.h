#pragma once
// Cuts a segment of UTF-8 text into its sentences, so each can be spoken
// (and shown as a subtitle cue) on its own.
#include <string>
#include <vector>

namespace vl {

// The sentences in order; joined they give the text back. A sentence ends
// after 。！？；… (and their full-width kin), after . ! ? followed by a
// blank or the end, and at a line break; the blanks after the end go with
// it. A text without such an end is one sentence; no piece is empty.
std::vector<std::string> SplitSentences(const std::string& utf8);

}  // namespace vl
