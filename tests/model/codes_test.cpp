/*
 * Checks by table how a path, an extension and a stored number each lead to a format code, and
 * which families a code belongs to. A path is judged together with a conversion mode, so one
 * extension can be accepted in one direction and refused in the other. Numbers and extensions are
 * checked both ways, from value to code and back, because a change to either would alter the
 * meaning of what is already stored. The tests share no state and touch no files; the paths are
 * only strings.
 */
#include "model/codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::ConversionMode;
using vl::FormatCode;

// The mode decides which extensions count as a source: b.MP3 is kMp3 when speech is read but
// kUnsupported when text is read. Letter case is ignored, only the part after the last dot counts,
// and an unknown, empty or absent extension gives kUnsupported rather than an error.
TEST(CodesTest, FormatOfAPathInAMode) {
  constexpr ConversionMode kText = ConversionMode::kTextToSpeech;
  constexpr ConversionMode kSpeech = ConversionMode::kSpeechToText;
  struct Case {
    std::string path;
    ConversionMode mode;
    FormatCode code;
  };
  const Case cases[] = {
      {"/a/b.mp3", kSpeech, FormatCode::kMp3},
      {"/a/b.MP3", kSpeech, FormatCode::kMp3},
      {"/a/b.MP3", kText, FormatCode::kUnsupported},
      {"/a/b.Wav", kSpeech, FormatCode::kWav},
      {"/a/b.amr", kSpeech, FormatCode::kAmr},
      {"/a/b.amr", kText, FormatCode::kUnsupported},
      {"/a/b.txt", kText, FormatCode::kTxt},
      {"/a/b.TXT", kText, FormatCode::kTxt},
      {"/a/b.doc", kText, FormatCode::kDoc},
      {"/a/b.DocX", kText, FormatCode::kDocx},
      {"/a/b.txt", kSpeech, FormatCode::kUnsupported},
      {"/a/b", kText, FormatCode::kUnsupported},
      {"/a/b.", kText, FormatCode::kUnsupported},
      {"/a/b.mp3.txt", kText, FormatCode::kTxt},
      {"/a/b.txt.bak", kText, FormatCode::kUnsupported},
      // Subtitles are written, never read: no mode lists them as a source.
      {"/a/b.srt", kText, FormatCode::kUnsupported},
      {"/a/b.vtt", kSpeech, FormatCode::kUnsupported},
      // A dot only in a folder name: the "extension" holds a '/'.
      {"/a.txt/readme", kText, FormatCode::kUnsupported},
      {"/a.mp3/b", kSpeech, FormatCode::kUnsupported},
      {"", kText, FormatCode::kUnsupported},
      {"/a/\xE4\xB8\xAD\xE6\x96\x87.docx", kText, FormatCode::kDocx},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vl::GetFormatCode(c.path, c.mode), c.code) << c.path << " mode " << vl::CodeValue(c.mode);
  }
}

// The numbers are stored in settings files and shown by the command line:
// each code must keep the value, and the extension, it was first given.
TEST(CodesTest, FormatNumbersAndExtensionsStayFixed) {
  // The position in this array is the expected number of the code, so "docx" at index 5 means
  // value 5. A new format belongs at the end, with the loop bound and the first refused value
  // below moved along; inserting one earlier would renumber the rest.
  const char* extensions[] = {"mp3", "wav", "amr", "txt", "doc", "docx", "srt", "vtt", "json", "tsv", "lrc"};
  for (int value = 0; value < 11; ++value) {
    const auto code = vl::FormatCodeFromValue(value);
    // The result is empty for an unknown number, so this must stop the test before the code is
    // dereferenced below.
    ASSERT_TRUE(code) << value;
    EXPECT_EQ(vl::CodeValue(*code), value);
    EXPECT_STREQ(vl::ExtensionOfFormat(*code), extensions[value]);
    EXPECT_EQ(vl::FormatCodeOfExtension(extensions[value]), code);
  }
  EXPECT_EQ(vl::CodeValue(FormatCode::kUnsupported), 31);
  EXPECT_STREQ(vl::ExtensionOfFormat(FormatCode::kUnsupported), "");
  // 31 is the number of kUnsupported, yet it is refused here like 11 or -1: a stored number can
  // lead only to a real format. The value 11 is the first one past the table.
  for (int value : {-1, 11, 30, 31, 1000}) EXPECT_FALSE(vl::FormatCodeFromValue(value)) << value;
  // Unlike the lookup by path, this one wants the bare extension in lower case: "MP3", a leading
  // dot and a trailing blank are all refused.
  for (const char* name : {"ogg", "MP3", ".mp3", "", "docx "}) EXPECT_FALSE(vl::FormatCodeOfExtension(name)) << name;
}

TEST(CodesTest, ModeNumbersAndFormatFamilies) {
  EXPECT_EQ(vl::ConversionModeFromValue(0), ConversionMode::kTextToSpeech);
  EXPECT_EQ(vl::ConversionModeFromValue(1), ConversionMode::kSpeechToText);
  for (int value : {-1, 2, 7}) EXPECT_FALSE(vl::ConversionModeFromValue(value)) << value;
  EXPECT_EQ(vl::CodeValue(vl::TextEncoding::kUnreadable), -1);
  EXPECT_EQ(vl::CodeValue(vl::TextEncoding::kUtf8Mark), 3);

  // The families overlap. A document is also text, and a subtitle is both text and timed, while
  // json, tsv and lrc are timed text but not subtitles in the sense of IsSubtitleFormat.
  struct Family {
    FormatCode code;
    bool audio, text, document, subtitle, timed;
  };
  const Family families[] = {
      {FormatCode::kMp3, true, false, false, false, false},   {FormatCode::kWav, true, false, false, false, false},
      {FormatCode::kAmr, true, false, false, false, false},   {FormatCode::kTxt, false, true, false, false, false},
      {FormatCode::kDoc, false, true, true, false, false},    {FormatCode::kDocx, false, true, true, false, false},
      {FormatCode::kSrt, false, true, false, true, true},     {FormatCode::kVtt, false, true, false, true, true},
      {FormatCode::kJson, false, true, false, false, true},   {FormatCode::kTsv, false, true, false, false, true},
      {FormatCode::kLrc, false, true, false, false, true},    {FormatCode::kUnsupported, false, false, false, false, false},
  };
  for (const Family& f : families) {
    const int value = vl::CodeValue(f.code);
    EXPECT_EQ(vl::IsAudioFormat(f.code), f.audio) << value;
    EXPECT_EQ(vl::IsTextFormat(f.code), f.text) << value;
    EXPECT_EQ(vl::IsDocumentFormat(f.code), f.document) << value;
    EXPECT_EQ(vl::IsSubtitleFormat(f.code), f.subtitle) << value;
    EXPECT_EQ(vl::IsTimedFormat(f.code), f.timed) << value;
  }
}

}  // namespace
