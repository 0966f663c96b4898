#pragma once
// A window's text tokens grouped into words: at spaces for languages
// written with them, else each whole character (or the few a token holds)
// is a word. Punctuation joins its neighbour word, so no word is a lone
// comma or quote.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/local/whisper/bpe_vocab.h"

namespace vl {

struct TokenWord {
  std::string text;       // UTF-8, with its leading space if it has one
  size_t first = 0;       // its tokens: [first, end) of the list split
  size_t end = 0;
};

// True for the languages Whisper writes without spaces between words.
bool WrittenWithoutSpaces(const std::string& language);

// The words of `tokens` (plain text tokens only), punctuation merged.
std::vector<TokenWord> SplitIntoWords(const BpeVocab& vocab, const std::vector<int>& tokens, bool bySpaces);

}  // namespace vl
