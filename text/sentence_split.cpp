/*
 * Walks the text byte by byte and asks at each position whether a sentence ends there. When one
 * does, the cut moves past the mark, then past closing quotes and brackets, then past blanks, and
 * the piece since the previous cut is stored. The pieces therefore touch each other and lose
 * nothing.
 */
#include "text/sentence_split.h"

namespace vl {
namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Past the closing quotes and brackets at `at`: they belong to the
// sentence that ends before them.
size_t PastClosers(const std::string& s, size_t at) {
  static const char* const kClosers[] = {"\xE2\x80\x9D", "\xE2\x80\x99", "\xE3\x80\x8D", "\xEF\xBC\x89", "\"", "'", ")"};
  for (bool more = true; more && at < s.size();) {
    more = false;
    for (const char* closer : kClosers) {
      const std::string c(closer);
      if (s.compare(at, c.size(), c) != 0) continue;
      at += c.size();
      more = true;
      break;
    }
  }
  return at;
}

// The length of a sentence-ending mark at `at` that ends a sentence there,
// or 0.
size_t EndMarkAt(const std::string& s, size_t at) {
  static const char* const kWide[] = {"\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F", "\xEF\xBC\x9B",
                                      "\xE2\x80\xA6", "\xEF\xBC\x8E"};  // 。！？；… ．
  for (const char* mark : kWide) {
    const std::string m(mark);
    if (s.compare(at, m.size(), m) == 0) return m.size();
  }
  const char c = s[at];
  if (c == '\n') return 1;
  if (c != '.' && c != '!' && c != '?') return 0;
  // Closers are looked through before the blank test, so the stop in `"Go." Then` ends a sentence
  // while the one in 3.14 does not. Their length is left out of the result because SplitSentences
  // skips them itself.
  const size_t after = PastClosers(s, at + 1);
  return after == s.size() || IsBlankByte(s[after]) ? 1 : 0;
}

}  // namespace

std::vector<std::string> SplitSentences(const std::string& utf8) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t mark = EndMarkAt(utf8, i);
    if (mark == 0) {
      ++i;
      continue;
    }
    i += mark;
    i = PastClosers(utf8, i);
    while (i < utf8.size() && IsBlankByte(utf8[i])) ++i;
    out.push_back(utf8.substr(start, i - start));
    start = i;
  }
  if (start < utf8.size()) out.push_back(utf8.substr(start));
  return out;
}

}  // namespace vl
