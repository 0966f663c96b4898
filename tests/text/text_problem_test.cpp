// Files that hold no text for a speech service are named as such, with the
// encoding each gets from the detection a probe runs.
#include "text/text_problem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/common/test_support.h"
#include "tests/text/text_fixtures.h"
#include "text/text_encoding.h"

namespace {

using vltest::Encode;
using vltest::Gbk;
using vltest::Repeat;
using TextProblemOf = vltest::WithTextFile<>;

// Bytes as a compressed or encrypted file has them.
std::string NoiseBytes(size_t n) {
  std::string out(n, '\0');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

std::string OutputOf(const std::string& command) {
  std::string out;
  EXPECT_EQ(vltest::RunTool({"/bin/sh", "-c", command}, &out), 0) << command;
  return out;
}

TEST_F(TextProblemOf, Table) {
  const std::string none;
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
      {"plain_ascii", "Hello world.", none},
      {"gbk_chinese", Gbk("你好，世界。"), none},
      {"utf8_chinese", "你好，世界。", none},
      {"utf16_with_mark", vltest::Utf16Le("你好 hello"), none},
      {"latin1_accent_is_still_text", "caf\xE9 au lait, cr\xE8me br\xFBl\xE9" "e", none},
      {"nul_inside_text", std::string("Hello\0world, and more words.", 28), none},
      {"leading_nuls_then_text", std::string("\0\0Hello world, and more.", 24), none},
      {"empty_is_for_the_reader", "", none},
      {"blanks_are_for_the_reader", "  \n\t\n", none},
      {"only_nuls", std::string(64, '\0'), vl::kNoReadableText},
      {"only_controls", "\x01\x02\x1B\x07", vl::kNoReadableText},
      {"noise", NoiseBytes(8192), vl::kNoReadableText},
      {"gzip_output", OutputOf("seq 1 5000 | gzip -c"), vl::kNoReadableText},
      {"a_program", vltest::ReadFile("/bin/true"), vl::kNoReadableText},
      {"utf16le_without_mark", Encode("Hello world, this is English.", "UTF-16LE"), vl::kUtf16WithoutMark},
      {"utf16be_without_mark", Encode("Hello world, this is English.", "UTF-16BE"), vl::kUtf16WithoutMark},
  };
  for (const Case& c : cases) {
    vltest::WriteFile(path, c.bytes);
    const vl::TextEncoding encoding = vl::DetectTextEncoding(path);
    EXPECT_EQ(vl::TextProblemOf(path, encoding), c.problem)
        << c.name << " (encoding " << vl::CodeValue(encoding) << ")";
  }
}

// A verdict over the whole file: noise after a long readable start counts,
// and a character cut by the read block end is no noise.
TEST_F(TextProblemOf, WholeFileIsRead) {
  vltest::WriteFile(path, std::string(100, 'a') + NoiseBytes(1 << 20));
  EXPECT_EQ(vl::TextProblemOf(path, vl::DetectTextEncoding(path)), vl::kNoReadableText);
  vltest::WriteFile(path, std::string(64 * 1024 - 1, 'a') + Repeat("你好", 200));
  EXPECT_EQ(vl::TextProblemOf(path, vl::TextEncoding::kUtf8), "");
  EXPECT_EQ(vl::TextProblemOf(dir.file("missing.txt"), vl::TextEncoding::kUtf8), "")
      << "the reader reports a missing file";
}

}  // namespace
