/*
 * Table tests pin down how text moves between UTF-8, UTF-16 and GBK, and what is left in the
 * output when a conversion is refused. Converters with the same contract run over the same rows,
 * so a change to one that is not made to its twin shows up. The failure contracts differ: the
 * converters between UTF-8 and UTF-16 that take an output argument leave it alone, the GBK ones
 * empty it, and those that return a string return an empty one. The last tests cover the byte
 * checks that tell a character cut off at the end from a malformed one.
 */
#include "support/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::Acsi2WideByte;
using vl::Unicode2Utf8;
using vl::Utf82Unicode;
using vl::WideByte2Acsi;

struct NarrowCase {
  const char* name;
  std::string utf8;
  bool ok;
  std::u16string wide;  // expected when ok
};

// Both narrow-to-wide converters share one contract: strict UTF-8 in,
// UTF-16 out, the result untouched on failure.
TEST(StringsTest, NarrowToWideTable) {
  // A row with a NUL inside needs the length given explicitly, because building from the bare
  // literal would stop at the NUL. Some literals are split, as in "a\x80" "b", because a hex
  // escape would otherwise swallow the following b as another digit.
  const NarrowCase cases[] = {
      {"empty", "", true, u""},
      {"ascii", "abc 123", true, u"abc 123"},
      {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", true, u"\u4E2D\u6587"},
      {"astral becomes a surrogate pair", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
      {"embedded nul kept", std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
      {"lone continuation", "a\x80" "b", false, u""},
      {"overlong slash", "\xC0\xAF", false, u""},
      {"overlong three-byte", "\xE0\x80\xAF", false, u""},
      {"encoded surrogate", "\xED\xA0\x80", false, u""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, u""},
      {"truncated at end", "ab\xE4\xB8", false, u""},
      {"GBK bytes are not UTF-8", "\xD6\xD0\xCE\xC4", false, u""},
      {"0xFF byte", "\xFF", false, u""},
  };
  for (const auto& c : cases) {
    // Calls through a function pointer get no default arguments, so the error pointer has to be
    // passed even where it is not wanted.
    for (auto convert : {&Acsi2WideByte, &Utf82Unicode}) {
      // The marker text proves both halves of the contract: success must replace it, even with an
      // empty result, and failure must leave it.
      std::u16string result = u"untouched";
      std::string error;
      bool ok = convert(c.utf8, result, &error);
      EXPECT_EQ(ok, c.ok) << c.name;
      if (c.ok) {
        EXPECT_EQ(result, c.wide) << c.name;
        EXPECT_TRUE(error.empty()) << c.name;
      } else {
        EXPECT_EQ(result, u"untouched") << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind("Err:", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find("无法获取转换大小"), std::string::npos) << c.name;
      }
    }
  }
}

// The error string is reused from call to call, but each check expects a different function name,
// so text left over from the call before cannot pass.
TEST(StringsTest, ErrorTextNamesTheOperation) {
  std::u16string wide;
  std::string narrow;
  std::string error;
  ASSERT_FALSE(Acsi2WideByte("\xFF", wide, &error));
  EXPECT_EQ(error.rfind("Err:Acsi2WideByte,", 0), 0u) << error;
  ASSERT_FALSE(Utf82Unicode("\xFF", wide, &error));
  EXPECT_EQ(error.rfind("Err:Utf82Unicode,", 0), 0u) << error;
  ASSERT_FALSE(WideByte2Acsi(std::u16string(1, char16_t(0xD800)), narrow, &error));
  EXPECT_EQ(error.rfind("Err:WideByte2Acsi,", 0), 0u) << error;
  ASSERT_FALSE(Unicode2Utf8(std::u16string(1, char16_t(0xDC00)), narrow, &error));
  EXPECT_EQ(error.rfind("Err:Unicode2Utf8,", 0), 0u) << error;
  // No error text requested: still a clean failure.
  EXPECT_FALSE(Unicode2Utf8(std::u16string(1, char16_t(0xDC00)), narrow));
}

struct WideCase {
  const char* name;
  std::u16string wide;
  bool ok;
  std::string utf8;
};

TEST(StringsTest, WideToNarrowTable) {
  const WideCase cases[] = {
      {"empty", u"", true, ""},
      {"ascii", u"Hello", true, "Hello"},
      {"two-byte", u"\u00E9", true, "\xC3\xA9"},
      {"cjk", u"\u4E2D\u6587", true, "\xE4\xB8\xAD\xE6\x96\x87"},
      {"pair", u"\U0001F600", true, "\xF0\x9F\x98\x80"},
      {"lone high at end", std::u16string(u"a") + char16_t(0xD83D), false, ""},
      {"high then letter", std::u16string(1, char16_t(0xD83D)) + u"a", false, ""},
      {"lone low", std::u16string(1, char16_t(0xDE00)), false, ""},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, false, ""},
  };
  for (const auto& c : cases) {
    for (auto convert : {&WideByte2Acsi, &Unicode2Utf8}) {
      std::string result = "untouched";
      bool ok = convert(c.wide, result, nullptr);
      EXPECT_EQ(ok, c.ok) << c.name;
      EXPECT_EQ(result, c.ok ? c.utf8 : std::string("untouched")) << c.name;
    }
    // The returned string is the only result here, so an empty one can mean empty input or a
    // failed conversion.
    EXPECT_EQ(vl::WideToUtf8(c.wide), c.ok ? c.utf8 : std::string()) << c.name;
  }
}

// Valid UTF-8 must pass through both compositions byte for byte. The bad inputs are a lead byte
// with nothing after it and ED B0 80, which would encode the surrogate U+DC00.
TEST(StringsTest, CompositionsAndPlainConverters) {
  const std::string text = "\xE4\xB8\xAD abc \xF0\x9F\x98\x80";
  EXPECT_EQ(vl::Acsi2Utf8(text), text);
  EXPECT_EQ(vl::Utf82Acsi(text), text);
  EXPECT_EQ(vl::Acsi2Utf8("bad\xC3"), "");
  EXPECT_EQ(vl::Utf82Acsi("\xED\xB0\x80"), "");
  EXPECT_EQ(vl::WideToUtf8(vl::Utf8ToWide(text)), text);
  EXPECT_EQ(vl::Utf8ToWide("\xC3"), u"");
}

struct GbkCase {
  const char* name;
  std::string gbk;
  bool ok;
  std::string utf8;
};

// Each good row is also converted back and must give the very same GBK bytes, so a row added here
// has to survive the round trip.
TEST(StringsTest, GbkThroughIconvTable) {
  const GbkCase cases[] = {
      {"empty", "", true, ""},
      {"ascii", "plain", true, "plain"},
      {"two chinese characters", "\xD6\xD0\xCE\xC4", true, "\xE4\xB8\xAD\xE6\x96\x87"},
      {"mixed", "a\xD6\xD0" "b", true, "a\xE4\xB8\xAD" "b"},
      {"four-byte GB18030 form of U+0080", "\x81\x30\x81\x30", true, "\xC2\x80"},
      {"lead byte cut at end", "ab\xD6", false, ""},
      {"invalid trail", "\xD6\x20", false, ""},
      {"0xFF", "\xFF", false, ""},
  };
  for (const auto& c : cases) {
    // Starting from "x" shows that a failed conversion empties the output, since the failing rows
    // expect "".
    std::string utf8 = "x";
    EXPECT_EQ(vl::Gbk2Utf8(c.gbk, utf8), c.ok) << c.name;
    EXPECT_EQ(utf8, c.utf8) << c.name;
    if (!c.ok) continue;
    std::string back;
    ASSERT_TRUE(vl::Utf82Gbk(c.utf8, back)) << c.name;
    EXPECT_EQ(back, c.gbk) << c.name;
  }
  std::string out = "x";
  EXPECT_FALSE(vl::Utf82Gbk("\xC0\xAF", out));
  EXPECT_EQ(out, "");
}

struct ValidityCase {
  const char* name;
  std::string bytes;
  bool strict;     // valid as a whole
  bool truncated;  // valid when an unfinished tail is allowed
};

TEST(StringsTest, Utf8ValidityTable) {
  // A cut tail is accepted only while some further byte could still complete it. After E0 the next
  // byte must be at least A0, and after ED at most 9F, so E0 80 and ED A0 are refused even with
  // truncation allowed.
  const ValidityCase cases[] = {
      {"empty", "", true, true},
      {"ascii", "abc", true, true},
      {"cjk", "\xE4\xB8\xAD", true, true},
      {"cut after lead", "a\xE4", false, true},
      {"cut after two of three", "a\xE4\xB8", false, true},
      {"cut four-byte", "\xF0\x9F\x98", false, true},
      {"cut but already overlong", "\xE0\x80", false, false},
      {"cut but already a surrogate", "\xED\xA0", false, false},
      {"bad byte before the tail", "\xFF\xE4", false, false},
      {"continuation alone", "\x80", false, false},
      {"gbk text", "\xD6\xD0\xCE\xC4", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vl::IsValidUtf8(c.bytes.data(), c.bytes.size(), false), c.strict) << c.name;
    EXPECT_EQ(vl::IsValidUtf8(c.bytes.data(), c.bytes.size(), true), c.truncated) << c.name;
  }
  // A null pointer is acceptable when the length is zero.
  EXPECT_TRUE(vl::IsValidUtf8(nullptr, 0));
}

TEST(StringsTest, GbkValidityTable) {
  // The second byte decides the form: after 81, a 30 starts a four-byte character, so 81 30 and 81
  // 30 81 are merely unfinished. In 81 30 20 30 the third byte can no longer fit, so allowing
  // truncation does not help.
  const ValidityCase cases[] = {
      {"empty", "", true, true},
      {"ascii", "abc", true, true},
      {"two characters", "\xD6\xD0\xCE\xC4", true, true},
      {"lead at end", "\xD6\xD0\xCE", false, true},
      {"four-byte form", "\x81\x30\x81\x30", true, true},
      {"four-byte cut after two", "\x81\x30", false, true},
      {"four-byte cut after three", "\x81\x30\x81", false, true},
      {"four-byte bad third", "\x81\x30\x20\x30", false, false},
      {"trail 0x7F", "\xD6\x7F", false, false},
      {"trail below 0x40", "\xD6\x20", false, false},
      {"0x80 alone", "\x80", false, false},
      {"0xFF lead", "\xFF\xA1", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vl::IsValidGbk(c.bytes.data(), c.bytes.size(), false), c.strict) << c.name;
    EXPECT_EQ(vl::IsValidGbk(c.bytes.data(), c.bytes.size(), true), c.truncated) << c.name;
  }
}

// The result is the number of bytes before an unfinished last character, or the full length if
// nothing is cut. For "ab" followed by F0 9F 98, three bytes of a four-byte character, it is 2.
TEST(StringsTest, Utf8CompletePrefixTable) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t prefix;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"complete cjk", "a\xE4\xB8\xAD", 4},
      {"cut after lead", "a\xE4", 1},
      {"cut after two of three", "a\xE4\xB8", 1},
      {"cut four-byte after three", "ab\xF0\x9F\x98", 2},
      {"complete four-byte", "\xF0\x9F\x98\x80", 4},
      {"two-byte cut", "xy\xC3", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vl::Utf8CompletePrefix(c.bytes.data(), c.bytes.size()), c.prefix) << c.name;
  }
  EXPECT_EQ(vl::Utf8CompletePrefix(nullptr, 0), 0u);
}

}  // namespace
