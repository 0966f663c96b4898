// Encoding detection and character counting on files made in the test.
#include "text/text_encoding.h"

#include <gtest/gtest.h>
#include <functional>

#include "tests/common/test_support.h"
#include "tests/text/text_fixtures.h"
#include "text/text_file_reader.h"

namespace {

using vltest::Gbk;
using vltest::Repeat;
using vltest::Utf16Be;
using vltest::Utf16Le;
using vltest::Utf8Mark;
using CountTextCharacters = vltest::WithTextFile<>;
using DetectTextEncoding = vltest::WithTextFile<>;
using ReadTextFileAsUtf8 = vltest::WithTextFile<>;

struct EncodingCase {
  const char* name;
  std::string bytes;
  vl::TextEncoding encoding;
  int64_t characters;
};

std::vector<EncodingCase> Cases() {
  const std::string hello = "你好\r\nabc";
  const std::string a1599(1599, 'a');
  return {
      {"gbk_crlf", Gbk(hello), vl::TextEncoding::kAnsi, 6},
      {"utf8_first_line_valid_gbk", "你好\nabc", vl::TextEncoding::kUtf8, 6},
      {"utf8_bytes_of_nihao_only", "你好", vl::TextEncoding::kUtf8, 2},
      {"utf8_mark", Utf8Mark(hello), vl::TextEncoding::kUtf8Mark, 6},
      {"utf16le_mark", Utf16Le(hello), vl::TextEncoding::kUtf16, 6},
      {"utf16be_mark", Utf16Be(hello), vl::TextEncoding::kUtf16, 6},
      {"utf16_surrogate_pair", Utf16Le("a😀b"), vl::TextEncoding::kUtf16, 3},
      {"empty", "", vl::TextEncoding::kAnsi, 0},
      {"utf8_mark_only", "\xEF\xBB\xBF", vl::TextEncoding::kUtf8Mark, 0},
      {"utf16le_mark_only", "\xFF\xFE", vl::TextEncoding::kUtf16, 0},
      {"utf16be_mark_only", "\xFE\xFF", vl::TextEncoding::kUtf16, 0},
      {"ascii_crlf", "hello\r\n", vl::TextEncoding::kAnsi, 6},
      {"lone_cr_is_a_character", "a\rb", vl::TextEncoding::kAnsi, 3},
      {"crcrlf", "a\r\r\nb", vl::TextEncoding::kAnsi, 4},
      {"lf_only", "a\nb\n", vl::TextEncoding::kAnsi, 4},
      // Neither UTF-8 nor GBK: read as UTF-8, each bad byte one character.
      {"neither", "caf\xE9 \xFF", vl::TextEncoding::kUtf8, 6},
      // A mark wins over whatever follows it.
      {"mark_then_gbk_bytes", "\xEF\xBB\xBF" + Gbk("你好"), vl::TextEncoding::kUtf8Mark, 4},
      // Characters cut by the 1600-byte block end are carried over.
      {"gbk_char_across_block", Gbk(a1599 + "你好"), vl::TextEncoding::kAnsi, 1601},
      {"gb18030_four_bytes_across_block", Gbk(std::string(1598, 'a') + "😀"), vl::TextEncoding::kAnsi, 1599},
      {"utf8_char_across_block", a1599 + "你好", vl::TextEncoding::kUtf8, 1601},
      {"utf8_mark_char_across_block", Utf8Mark(std::string(1596, 'a') + "你好"), vl::TextEncoding::kUtf8Mark, 1598},
      {"utf16_pair_across_block", Utf16Le(std::string(798, 'a') + "😀"), vl::TextEncoding::kUtf16, 799},
      {"utf16be_pair_across_block", Utf16Be(std::string(798, 'a') + "😀"), vl::TextEncoding::kUtf16, 799},
      {"crlf_across_block", a1599 + "\r\nb", vl::TextEncoding::kAnsi, 1601},
      {"utf16_crlf_across_block", Utf16Le(std::string(798, 'a') + "\r\nb"), vl::TextEncoding::kUtf16, 800},
      // A cut character at the very end counts once, an odd UTF-16 byte not.
      {"cut_at_end_is_neither", "ab\xC4", vl::TextEncoding::kUtf8, 3},
      {"utf16_odd_byte_at_end", Utf16Le("ab") + "x", vl::TextEncoding::kUtf16, 2},
  };
}

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class TextEncodingTable : public vltest::WithTextFile<::testing::TestWithParam<EncodingCase>> {};

TEST_P(TextEncodingTable, DetectsAndCounts) {
  const EncodingCase& c = GetParam();
  vltest::WriteFile(path, c.bytes);
  vl::TextEncoding encoding = vl::DetectTextEncoding(path);
  EXPECT_EQ(encoding, c.encoding);
  EXPECT_EQ(vl::CountTextCharacters(path, encoding), c.characters);
}

INSTANTIATE_TEST_SUITE_P(Files, TextEncodingTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The count does not depend on where the blocks fall: every split point of a
// mixed text gives the count of the whole.
TEST_F(CountTextCharacters, SameCountWhereverTheBlockEndFalls) {
  const std::string mixed = "中文，English; 😀 tab\there\r\n第二行。";
  struct Form {
    const char* name;
    std::function<std::string(const std::string&)> make;
    vl::TextEncoding encoding;
  };
  const Form forms[] = {
      {"gbk", [](const std::string& s) { return Gbk(s); }, vl::TextEncoding::kAnsi},
      {"utf8", [](const std::string& s) { return s; }, vl::TextEncoding::kUtf8},
      {"utf8mark", [](const std::string& s) { return Utf8Mark(s); }, vl::TextEncoding::kUtf8Mark},
      {"utf16le", [](const std::string& s) { return Utf16Le(s); }, vl::TextEncoding::kUtf16},
      {"utf16be", [](const std::string& s) { return Utf16Be(s); }, vl::TextEncoding::kUtf16},
  };
  for (const Form& f : forms) {
    vltest::WriteFile(path, f.make(mixed));
    const int64_t expected = vl::CountTextCharacters(path, f.encoding);
    EXPECT_EQ(expected, 27) << f.name;
    for (size_t pad = 1590; pad <= 1600; ++pad) {
      std::string text = std::string(pad, 'x') + mixed;
      vltest::WriteFile(path, f.make(text));
      EXPECT_EQ(vl::CountTextCharacters(path, f.encoding), expected + static_cast<int64_t>(pad))
          << f.name << " pad " << pad;
    }
  }
}

// The whole file decides, read in blocks: a character cut by a block end
// is no error, and the first non-ASCII character may come megabytes in.
TEST_F(DetectTextEncoding, WholeFileDecidesInOnePassTable) {
  const size_t block = vl::kDetectBlockBytes;
  struct Case {
    const char* name;
    std::string bytes;
    vl::TextEncoding encoding;
  };
  const Case cases[] = {
      {"gbk_pair_across_block_end", std::string(block - 1, 'a') + Gbk("你好"), vl::TextEncoding::kAnsi},
      {"utf8_char_across_block_end", std::string(block - 1, 'a') + "你好", vl::TextEncoding::kUtf8},
      {"utf8_char_two_bytes_into_next_block", std::string(block - 2, 'a') + "你好", vl::TextEncoding::kUtf8},
      {"utf8_after_64k_of_ascii", std::string(block + 10, 'a') + "你好", vl::TextEncoding::kUtf8},
      {"utf8_after_3_mib_of_ascii", std::string(3 << 20, 'a') + "中文", vl::TextEncoding::kUtf8},
      {"gbk_after_3_mib_of_ascii", std::string(3 << 20, 'a') + Gbk("中文"), vl::TextEncoding::kAnsi},
      {"ascii_only_is_gbk", std::string(block * 2, 'a'), vl::TextEncoding::kAnsi},
      // One stray byte deep in a long GBK text leaves it GBK.
      {"gbk_with_one_stray_byte", Gbk(Repeat("中文", 40000)) + "\xFF", vl::TextEncoding::kAnsi},
      {"utf8_with_one_stray_byte", Repeat("中文", 40000) + "\xFF", vl::TextEncoding::kUtf8},
      {"cut_utf8_at_the_very_end", std::string(block, 'a') + "\xE4\xBD", vl::TextEncoding::kAnsi},
  };
  for (const Case& c : cases) {
    vltest::WriteFile(path, c.bytes);
    EXPECT_EQ(vl::DetectTextEncoding(path), c.encoding) << c.name;
    EXPECT_EQ(vl::DetectTextEncodingOf(c.bytes.data(), c.bytes.size()), c.encoding) << c.name;
  }
}

// The document helper reads a text with the same decision.
TEST_F(ReadTextFileAsUtf8, ChineseAfterALongAsciiStartIsUtf8) {
  const std::string text = std::string(70000, 'a') + "你好";
  vltest::WriteFile(path, text);
  std::string utf8, why;
  ASSERT_TRUE(vl::ReadTextFileAsUtf8(path, 1 << 20, utf8, why)) << why;
  EXPECT_EQ(utf8, text);
}

TEST_F(DetectTextEncoding, WholeFileDecidesNotTheFirstLine) {
  // First line valid as both; a later line is valid UTF-8 only.
  vltest::WriteFile(path, "你好\n这是一行中文。\n");
  EXPECT_EQ(vl::DetectTextEncoding(path), vl::TextEncoding::kUtf8);
  // GBK text whose bytes are not valid UTF-8.
  vltest::WriteFile(path, Gbk("第一行\n这是一行中文。\n"));
  EXPECT_EQ(vl::DetectTextEncoding(path), vl::TextEncoding::kAnsi);
}

TEST_F(DetectTextEncoding, UnreadablePaths) {
  EXPECT_EQ(vl::DetectTextEncoding(dir.file("missing.txt")), vl::TextEncoding::kUnreadable);
  EXPECT_EQ(vl::CountTextCharacters(dir.file("missing.txt"), vl::TextEncoding::kAnsi), 0);
  EXPECT_EQ(vl::DetectTextEncoding(dir.path()), vl::TextEncoding::kUnreadable);
  EXPECT_EQ(vl::CountTextCharacters(dir.path(), vl::TextEncoding::kUtf8), 0);
}

TEST_F(CountTextCharacters, UnknownEncodingCountsNothing) {
  vltest::WriteFile(path, "abc");
  EXPECT_EQ(vl::CountTextCharacters(path, vl::TextEncoding::kUnreadable), 0);
  EXPECT_EQ(vl::CountTextCharacters(path, static_cast<vl::TextEncoding>(4)), 0);
}

}  // namespace
