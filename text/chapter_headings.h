#pragma once
// Which lines of a text head a chapter: "第一章 …", "Chapter 1", "Part IV",
// a Markdown "#" heading, or a short line standing alone after a blank line
// that the settings' own pattern matches.
#include <optional>
#include <regex>
#include <string>

namespace vl {

// Where the next piece of text starts, followed piece by piece.
struct LinePosition {
  bool atLineStart = true;
  bool afterBlankLine = true;
  void After(const std::string& piece);
};

class ChapterHeadings {
 public:
  // pattern: ECMAScript, matched anywhere in a short standing line; an
  // empty or broken one adds nothing (valid() tells).
  explicit ChapterHeadings(const std::string& pattern = "");
  bool valid() const { return valid_; }
  // True when the piece is one whole line at `at` that heads a chapter.
  bool IsHeading(const std::string& piece, const LinePosition& at) const;

 private:
  std::optional<std::regex> own_;
  bool valid_ = true;
};

}  // namespace vl
