#include "engine/local/whisper/word_split.h"

#include <algorithm>
#include <cstring>

namespace vl {
namespace {

// Punctuation that opens a phrase (joins the word after it) and that
// closes one (joins the word before it).
const char* const kOpening[] = {"\"", "'", "“", "¿", "(", "[", "{", "-"};
const char* const kClosing[] = {"\"", "'", ".", "。", ",", "，", "!", "！", "?", "？", ":", "：", "”", ")", "]", "}", "、"};

template <size_t N>
bool OneOf(const std::string& s, const char* const (&set)[N]) {
  return std::any_of(std::begin(set), std::end(set), [&](const char* p) { return s == p; });
}

std::string Stripped(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool AsciiPunctuation(const std::string& s) {
  return s.size() == 1 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", s[0]) != nullptr;
}

// Runs of tokens whose bytes make whole UTF-8 characters.
std::vector<TokenWord> SplitOnCharacters(const BpeVocab& vocab, const std::vector<int>& tokens) {
  std::vector<TokenWord> out;
  std::string bytes;
  size_t first = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    bytes += vocab.Bytes(tokens[i]);
    if (RepairUtf8(bytes) != bytes && i + 1 < tokens.size()) continue;  // a character goes on
    out.push_back({RepairUtf8(bytes), first, i + 1});
    bytes.clear();
    first = i + 1;
  }
  return out;
}

std::vector<TokenWord> SplitOnSpaces(const std::vector<TokenWord>& pieces) {
  std::vector<TokenWord> words;
  for (const TokenWord& p : pieces) {
    const bool starts = words.empty() || (!p.text.empty() && p.text[0] == ' ') || AsciiPunctuation(Stripped(p.text));
    if (starts) {
      words.push_back(p);
      continue;
    }
    words.back().text += p.text;
    words.back().end = p.end;
  }
  return words;
}

void MergePunctuation(std::vector<TokenWord>& w) {
  // An opening mark after a space joins the word that follows it.
  for (size_t i = w.size(); i-- > 1;) {
    TokenWord& before = w[i - 1];
    if (before.text.empty() || before.text[0] != ' ' || !OneOf(Stripped(before.text), kOpening)) continue;
    w[i].text = before.text + w[i].text;
    w[i].first = before.first;
    before.text.clear();
    before.end = before.first;
  }
  // A closing mark joins the word before it, unless that one ends in a space.
  size_t keep = 0;
  for (size_t j = 1; j < w.size(); ++j) {
    if (w[keep].text.empty() || w[keep].text.back() == ' ' || !OneOf(w[j].text, kClosing)) {
      keep = j;
      continue;
    }
    w[keep].text += w[j].text;
    w[keep].end = w[j].end;
    w[j].text.clear();
    w[j].first = w[j].end;
  }
  w.erase(std::remove_if(w.begin(), w.end(), [](const TokenWord& x) { return x.text.empty(); }), w.end());
}

}  // namespace

bool WrittenWithoutSpaces(const std::string& language) {
  static const char* const kLanguages[] = {"zh", "ja", "th", "lo", "my", "yue"};
  return OneOf(language, kLanguages);
}

std::vector<TokenWord> SplitIntoWords(const BpeVocab& vocab, const std::vector<int>& tokens, bool bySpaces) {
  std::vector<TokenWord> words = SplitOnCharacters(vocab, tokens);
  if (bySpaces) words = SplitOnSpaces(words);
  MergePunctuation(words);
  return words;
}

}  // namespace vl
