// Names as the terminal and the window show them: what could drive a
// terminal, reorder a line or break it is written out, the rest kept.
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, ControlsReorderingAndForeignBytesAreEscaped) {
  struct Case {
    const char* what;
    std::string in, shown;
  } cases[] = {
      {"plain", "plain name.txt", "plain name.txt"},
      {"Chinese and accents", "中文 café.txt", "中文 café.txt"},
      {"right-to-left override", "live\u202Etxt.exe.txt", "live\\u202etxt.exe.txt"},
      {"isolates and marks",
       "a\u2066b\u2067c\u2068d\u2069e\u200Ef\u200Fg\u061Ch",
       "a\\u2066b\\u2067c\\u2068d\\u2069e\\u200ef\\u200fg\\u061ch"},
      {"embeddings", "\u202A\u202B\u202C\u202D", "\\u202a\\u202b\\u202c\\u202d"},
      {"line and paragraph separators", "one\u2028two\u2029three", "one\\u2028two\\u2029three"},
      {"terminal title sequence", "\x1b]0;owned\x07.txt", "\\x1b]0;owned\\x07.txt"},
      {"line breaks and tabs", "two\nlines\r\t.txt", "two\\nlines\\r\\t.txt"},
      {"C1 control", "\xC2\x9B" "31m.txt", "\\u009b31m.txt"},
      {"DEL", "a\x7F", "a\\x7f"},
      {"Latin-1 byte", "caf\xE9.txt", "caf\\xe9.txt"},
      {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"encoded surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"cut sequence at the end", "a\xE4\xB8", "a\\xe4\\xb8"},
      {"no-break space and emoji stay", "a\u00A0b\U0001F600", "a\u00A0b\U0001F600"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the streamed label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(vl::ShownText(c.in), c.shown) << c.what;
}

}  // namespace
