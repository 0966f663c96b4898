// Segments of text files in every encoding, checked against the decoded text.
#include "text/segment_reader.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "tests/common/test_support.h"
#include "tests/text/text_fixtures.h"
#include "text/text_encoding.h"

namespace {

using vltest::Gbk;
using vltest::Repeat;
using vltest::Utf16Be;
using vltest::Utf16Le;
using vltest::Utf8Mark;
using SegmentReader = vltest::WithTextFile<>;

// Steps from character to character. A length of 0 counts as invalid, which also keeps the loop
// from standing still; an empty string is valid.
bool IsValidUtf8(const std::string& s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    vl::ScannedChar c = vl::ScanUtf8(p + i, s.size() - i);
    if (c.length == 0 || !c.valid) return false;
    i += c.length;
  }
  return true;
}

// The two numbers measure different things: bytes is the text-mode size that Next reports for this
// segment, fileOffset the raw position in the file after it. Twenty lines of nine letters with CR
// LF give 200 and 220.
struct Segment {
  std::string text;
  int64_t bytes;
  int64_t fileOffset;
};

// FileOffset moves on with each Next, so it is recorded right after the call. The guard ends the
// loop with a failed comparison, not a hang, should Next keep returning true.
std::vector<Segment> ReadAll(vl::SegmentReader& reader) {
  std::vector<Segment> out;
  std::string text;
  int64_t bytes = 0;
  for (int guard = 0; guard < 100000 && reader.Next(text, bytes); ++guard) {
    out.push_back({text, bytes, reader.FileOffset()});
  }
  return out;
}

// The sizes count bytes in the file's own encoding, with CR LF as one and without the mark.
// Characters that are dropped from the text still count: "Hello\0world\x1B." is 13 bytes but
// decodes to 11 characters.
struct SegmentCase {
  const char* name;
  std::string bytes;    // the file
  vl::TextEncoding encoding;
  std::string decoded;  // the whole text as UTF-8, CR LF folded, no mark
  std::vector<int64_t> sizes;  // text-mode bytes of each segment
};

// The expected cuts follow one order. A rest of at most 200 bytes is taken whole; otherwise the
// cut falls after the last punctuation that fits, failing that after the last blank, failing that
// after the last whole character. Punctuation wins over a later blank: in punctuation_before_blank
// the cut is at 142, after "x.", although more words would fit.
std::vector<SegmentCase> Cases() {
  const std::string a450(450, 'a');
  const std::string crlfLines = Repeat("aaaaaaaaa\r\n", 45);  // 495 bytes, 450 in text mode
  const std::string lfLines = Repeat("aaaaaaaaa\n", 45);
  const std::string zh150 = Repeat("中", 150);
  // The single "a" puts the characters out of step with the limit. In GBK, 1 + 99 * 2 = 199 bytes
  // fit and one pair is left; in UTF-8, 1 + 66 * 3 = 199 fit and 34 characters, 102 bytes, are
  // left.
  const std::string aZh100 = "a" + Repeat("中", 100);
  // Each emoji takes four bytes in GB18030 and in UTF-16, so 49 of them fit after the "a": 1 + 196
  // = 197 and 2 + 196 = 198.
  const std::string emoji = "a" + Repeat("😀", 60);
  // In GBK the full stop ends at byte 122 and the remaining 180 fit. In UTF-8 it ends at 183, and
  // the remaining 270 bytes have no punctuation, so they are cut after 66 characters, 198 bytes.
  const std::string punct = Repeat("中", 60) + "。" + Repeat("中", 90);
  // A sentence with its blank is 13 bytes. The last period within 200 bytes ends at 14 * 13 + 12 =
  // 194, so the blank after it opens the next segment.
  const std::string ascii = Repeat("Hello world. ", 20);  // 260 bytes
  return {
      {"ansi_450", a450, vl::TextEncoding::kAnsi, a450, {200, 200, 50}},
      {"ansi_crlf_lines", crlfLines, vl::TextEncoding::kAnsi, lfLines, {200, 200, 50}},
      {"gbk_even", Gbk(zh150), vl::TextEncoding::kAnsi, zh150, {200, 100}},
      {"gbk_never_splits_a_pair", Gbk(aZh100), vl::TextEncoding::kAnsi, aZh100, {199, 2}},
      {"gb18030_four_byte_chars_kept_whole", Gbk(emoji), vl::TextEncoding::kAnsi, emoji, {197, 44}},
      {"utf8_never_splits", aZh100, vl::TextEncoding::kUtf8, aZh100, {199, 102}},
      {"utf8_mark_stripped", Utf8Mark(aZh100), vl::TextEncoding::kUtf8Mark, aZh100, {199, 102}},
      {"utf16le_units", Utf16Le(zh150), vl::TextEncoding::kUtf16, zh150, {200, 100}},
      {"utf16be_units", Utf16Be(zh150), vl::TextEncoding::kUtf16, zh150, {200, 100}},
      {"utf16_pairs_kept_whole", Utf16Le(emoji), vl::TextEncoding::kUtf16, emoji, {198, 44}},
      {"utf16be_crlf", Utf16Be("ab\r\ncd"), vl::TextEncoding::kUtf16, "ab\ncd", {10}},
      {"gbk_punctuation_moves_cut", Gbk(punct), vl::TextEncoding::kAnsi, punct, {122, 180}},
      {"utf8_punctuation_moves_cut", punct, vl::TextEncoding::kUtf8, punct, {183, 198, 72}},
      {"ascii_period_moves_cut", ascii, vl::TextEncoding::kAnsi, ascii, {194, 66}},
      {"rest_that_fits_is_not_cut", "a. b", vl::TextEncoding::kAnsi, "a. b", {4}},
      {"exactly_200", std::string(200, 'x'), vl::TextEncoding::kAnsi, std::string(200, 'x'), {200}},
      {"empty", "", vl::TextEncoding::kAnsi, "", {}},
      {"mark_only", "\xEF\xBB\xBF", vl::TextEncoding::kUtf8Mark, "", {}},
      {"invalid_bytes_become_fffd", "ok\xFF\xFE!", vl::TextEncoding::kUtf8, "ok\xEF\xBF\xBD\xEF\xBF\xBD!", {5}},
      {"gbk_invalid_byte", "a\x80" "b", vl::TextEncoding::kAnsi, "a\xEF\xBF\xBD" "b", {3}},
      // Control characters are dropped, not the text after them; tab and
      // line breaks stay.
      {"nul_and_escape_dropped", std::string("Hello\0world\x1B.", 13), vl::TextEncoding::kUtf8, "Helloworld.", {13}},
      {"gbk_control_between_pairs", Gbk("你好") + "\x01" + Gbk("世界"), vl::TextEncoding::kAnsi, "你好世界", {9}},
      {"utf16_nul_code_point_dropped", "\xFF\xFE" + vltest::Encode(std::string("ab\0cd", 5), "UTF-16LE"),
       vl::TextEncoding::kUtf16, "abcd", {10}},
      {"utf16be_bell_dropped", Utf16Be("a\x07z"), vl::TextEncoding::kUtf16, "az", {6}},
      {"tab_and_breaks_kept", "a\tb\nc\rd\fe", vl::TextEncoding::kAnsi, "a\tb\nc\rd\fe", {9}},
      {"only_controls", std::string("\0\0\x01", 3), vl::TextEncoding::kAnsi, "", {3}},
      // Without punctuation, the cut falls after the last blank that fits.
      {"ascii_words_kept_whole", Repeat("abcdef ", 40), vl::TextEncoding::kAnsi, Repeat("abcdef ", 40), {196, 84}},
      {"utf16_words_kept_whole",
       Utf16Le(Repeat("abcdef ", 20)),
       vl::TextEncoding::kUtf16,
       Repeat("abcdef ", 20),
       {196, 84}},
      {"punctuation_before_blank",
       Repeat("abcdef ", 20) + "x." + Repeat("abcdef ", 20),
       vl::TextEncoding::kAnsi,
       Repeat("abcdef ", 20) + "x." + Repeat("abcdef ", 20),
       {142, 140}},
      {"ideographic_space", Repeat("中中中\u3000", 20), vl::TextEncoding::kUtf8, Repeat("中中中\u3000", 20), {192, 48}},
  };
}

// Googletest finds this overload through the type's namespace and prints the case name in place of
// a raw dump of the struct.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentTable : public vltest::WithTextFile<::testing::TestWithParam<SegmentCase>> {};

TEST_P(SegmentTable, CutsAndDecodes) {
  const SegmentCase& c = GetParam();
  vltest::WriteFile(path, c.bytes);
  vl::SegmentReader reader;
  ASSERT_TRUE(reader.Open(path, c.encoding));
  std::vector<Segment> segments = ReadAll(reader);
  std::string joined;
  std::vector<int64_t> sizes;
  for (const Segment& s : segments) {
    EXPECT_TRUE(IsValidUtf8(s.text)) << s.text;
    // Checked apart from the expected sizes, so the limit holds even if a case is entered with a
    // wrong number.
    EXPECT_LE(s.bytes, 200);
    joined += s.text;
    sizes.push_back(s.bytes);
  }
  EXPECT_EQ(joined, c.decoded);
  EXPECT_EQ(sizes, c.sizes);
  // The file offset of the last segment is the whole file.
  if (!segments.empty()) {
    // The raw size includes the mark and every CR, unlike the sum of the sizes. The check is
    // skipped when no segment came out, as for an empty file or one with only a mark.
    EXPECT_EQ(segments.back().fileOffset, static_cast<int64_t>(c.bytes.size()));
  }
  EXPECT_FALSE(reader.ReadFailed());
}

// Googletest accepts only letters, digits and underscores in these names, and they must be unique,
// which limits what a new case can be called.
INSTANTIATE_TEST_SUITE_P(Files, SegmentTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// SegmentReader is the name of the fixture here, so the class under test has to be written with
// its vl:: prefix.
TEST_F(SegmentReader, ProgressOf450ByteText) {
  vltest::WriteFile(path, std::string(450, 'z'));
  vl::SegmentReader reader;
  ASSERT_TRUE(reader.Open(path, vl::TextEncoding::kAnsi));
  int64_t done = 0;
  std::vector<int64_t> progress;
  for (const Segment& s : ReadAll(reader)) progress.push_back(done += s.bytes);
  EXPECT_EQ(progress, (std::vector<int64_t>{200, 400, 450}));
}

TEST_F(SegmentReader, CrLfFileOffsetsCountTheCr) {
  vltest::WriteFile(path, Repeat("aaaaaaaaa\r\n", 45));
  vl::SegmentReader reader;
  ASSERT_TRUE(reader.Open(path, vl::TextEncoding::kAnsi));
  std::vector<int64_t> offsets;
  for (const Segment& s : ReadAll(reader)) offsets.push_back(s.fileOffset);
  // Each line is 11 bytes in the file and 10 in text mode. A segment of 200 text bytes is 20
  // lines, so the offsets run 220, 440 and then 495 at the end.
  EXPECT_EQ(offsets, (std::vector<int64_t>{220, 440, 495}));
}

// A CR LF pair split across the reader's internal reads is still one LF.
TEST_F(SegmentReader, CrLfAcrossReadChunks) {
  // With reads of 4096 bytes, the CR lies at index pad: 4094 keeps the pair in the first read,
  // 4095 splits it, and 4096 puts it whole into the second.
  for (size_t pad : {4094u, 4095u, 4096u}) {
    std::string text = std::string(pad, 'a') + "\r\nb";
    vltest::WriteFile(path, text);
    vl::SegmentReader reader;
    ASSERT_TRUE(reader.Open(path, vl::TextEncoding::kAnsi));
    std::string joined;
    for (const Segment& s : ReadAll(reader)) joined += s.text;
    EXPECT_EQ(joined, std::string(pad, 'a') + "\nb") << pad;
  }
}

TEST_F(SegmentReader, TypedTextIsUtf8) {
  vl::SegmentReader reader;
  const std::string typed = Repeat("你好，世界", 20);  // 300 bytes
  ASSERT_TRUE(reader.OpenText(typed));
  std::vector<Segment> segments = ReadAll(reader);
  ASSERT_EQ(segments.size(), 2u);
  // The cut falls after the last "，" that fits into 200 bytes.
  EXPECT_EQ(segments[0].text, Repeat("你好，世界", 12) + "你好，");
  // Twelve repeats of 15 bytes plus three characters make 189. The next comma would end at 13 * 15
  // + 9 = 204, beyond the limit.
  EXPECT_EQ(segments[0].bytes, 12 * 15 + 9);
  EXPECT_EQ(segments[0].text + segments[1].text, typed);
}

TEST_F(SegmentReader, OpeningAgainStartsAfresh) {
  const std::string a = dir.file("a.txt"), b = dir.file("b.txt");
  vltest::WriteFile(a, Utf16Be(std::string(300, 'a')));
  vltest::WriteFile(b, Gbk("第二个文件"));
  vl::SegmentReader reader;
  ASSERT_TRUE(reader.Open(a, vl::TextEncoding::kUtf16));
  std::string text;
  int64_t bytes = 0;
  // Only one segment of the 600-byte text is taken, so the reader is left in mid-file with UTF-16
  // state and unread text that the next Open has to discard.
  ASSERT_TRUE(reader.Next(text, bytes));
  ASSERT_TRUE(reader.Open(b, vl::TextEncoding::kAnsi));
  std::vector<Segment> segments = ReadAll(reader);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "第二个文件");
  // Five characters of two bytes each: the offset counts from the start of the new file and
  // carries nothing over.
  EXPECT_EQ(segments[0].fileOffset, 10);
  ASSERT_TRUE(reader.OpenText("typed"));
  segments = ReadAll(reader);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].text, "typed");
}

TEST_F(SegmentReader, RefusesUnknownEncodingAndMissingFile) {
  vltest::WriteFile(path, "abc");
  vl::SegmentReader reader;
  // The file exists and holds plain text, so these two refusals can only come from the encoding.
  EXPECT_FALSE(reader.Open(path, static_cast<vl::TextEncoding>(5)));
  EXPECT_FALSE(reader.Open(path, vl::TextEncoding::kUnreadable));
  EXPECT_FALSE(reader.Open(dir.file("missing.txt"), vl::TextEncoding::kAnsi));
  std::string text;
  int64_t bytes = 0;
  // After failed opens a reader has nothing to give, so Next has to return false.
  EXPECT_FALSE(reader.Next(text, bytes));
}

// While a reader has the file open, another program can lock, write and
// replace it.
TEST_F(SegmentReader, ReadingSharesTheFile) {
  // Far more than one segment, so there is still text to read after the rename below.
  vltest::WriteFile(path, std::string(1000, 'a'));
  vl::SegmentReader reader;
  ASSERT_TRUE(reader.Open(path, vl::TextEncoding::kAnsi));
  std::string text;
  int64_t bytes = 0;
  ASSERT_TRUE(reader.Next(text, bytes));
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  // flock locks belong to the open file, so this separate open would meet a lock held by the
  // reader even within one process. LOCK_NB turns such a conflict into a failure where a plain
  // call would wait forever.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(write(fd, "b", 1), 1);
  close(fd);
  EXPECT_EQ(rename(path.c_str(), dir.file("moved.txt").c_str()), 0);
  // An open descriptor follows the file and not its name, so reading goes on after the rename.
  EXPECT_TRUE(reader.Next(text, bytes));
}

}  // namespace
