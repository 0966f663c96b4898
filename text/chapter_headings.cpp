/*
 * Judges whether a piece of text is a chapter heading by its position, length and wording.
 * IsHeading needs the position as it stood before the piece, so LinePosition::After must take in
 * that piece only afterwards. Built-in forms need just a line start, while the settings' own
 * pattern also needs a blank line before it.
 */
#include "text/chapter_headings.h"

#include <algorithm>

namespace vl {
namespace {

constexpr size_t kStandingLineChars = 40;
constexpr size_t kHeadingChars = 80;

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Skips UTF-8 continuation bytes, so 第一章 counts as 3 characters, not 9.
size_t Utf8Chars(const std::string& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

const std::regex& BuiltIn() {
  // Chinese numerals are matched as whole byte sequences: the library's
  // bracket expressions work on single bytes.
  static const std::regex headings(
      "^(?:第(?:[0-9]|零|〇|一|二|两|三|四|五|六|七|八|九|十|百|千)+(?:章|节|回|卷|部|篇|集)"
      "|(?:chapter|part|book)\\s+(?:[0-9]+|[ivxlcdm]+|one|two|three|four|five|six|seven|eight|nine|ten)\\b"
      "|#{1,6}\\s+\\S)",
      std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
  return headings;
}

}  // namespace

void LinePosition::After(const std::string& piece) {
  const size_t last = piece.find_last_not_of(" \t\r\n\f\v");
  // Only breaks after the last visible character count: "a\n\nb" leaves both flags false.
  const std::string tail = last == std::string::npos ? piece : piece.substr(last + 1);
  const auto breaks = std::count(tail.begin(), tail.end(), '\n');
  if (last == std::string::npos) {  // blanks only: they go on from where the text was
    if (breaks == 0) return;
    // After "a\n", a further "\n" completes a blank line although it holds a single break.
    afterBlankLine = atLineStart || breaks >= 2;
    atLineStart = true;
    return;
  }
  atLineStart = breaks > 0;
  afterBlankLine = breaks >= 2;
}

ChapterHeadings::ChapterHeadings(const std::string& pattern) {
  // An empty regex would match every line, so own_ stays unset.
  if (pattern.empty()) return;
  try {
    own_.emplace(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    valid_ = false;
  }
}

bool ChapterHeadings::IsHeading(const std::string& piece, const LinePosition& at) const {
  if (!at.atLineStart) return false;
  const std::string line = Trimmed(piece);
  // A break left after trimming means the piece spans several lines.
  if (line.empty() || line.find('\n') != std::string::npos) return false;
  const size_t chars = Utf8Chars(line);
  if (chars < kHeadingChars && std::regex_search(line, BuiltIn())) return true;
  return own_ && at.afterBlankLine && chars < kStandingLineChars && std::regex_search(line, *own_);
}

}  // namespace vl
