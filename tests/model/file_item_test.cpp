/*
 * Checks the record made for one source file: its names, kind, size, audio defaults and the
 * temporary paths that later steps use. A plain source serves as its own work file, while a doc or
 * docx gets a separate text file, created at once in the temporary folder. The tests write real
 * files in a scratch folder first, because the size is read from disk when the item is made. The
 * data folders must exist before items with temporary files are built.
 */
#include "model/file_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/paths.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

// The blank item has its own audio defaults, 16000 Hz and one channel, unlike an item made from a
// path, which starts at 8000 Hz and two channels.
TEST(FileItemTest, BlankItem) {
  vl::FileItem blank = vl::BlankItem();
  EXPECT_EQ(blank.sampleRate, 16000);
  EXPECT_EQ(blank.bitsPerSample, 16);
  EXPECT_EQ(blank.channels, 1);
  EXPECT_TRUE(blank.workPath.empty());
  EXPECT_TRUE(blank.sourcePath.empty());
  EXPECT_FALSE(blank.probed);
  EXPECT_FALSE(blank.decoded);
  EXPECT_FALSE(blank.previewItem);
}

// Awkward names must give a sound item: the right pieces, the right kind,
// temporary names inside the temporary folder and within the name limit.
TEST(FileItemTest, ItemForAPathTable) {
  ASSERT_TRUE(vl::EnsureDataFolders());
  const std::string temp = vl::GetTempFolder();
  vltest::TempDir dir;
  // The source name already fills the 255 bytes, so adding "_pcm.pcm" to the whole stem would give
  // 251 + 8 = 259. The stem of the temporary name has to be cut for the length check below to
  // hold.
  const std::string longStem(251, 'x');  // 251 + ".txt" = 255 bytes
  struct Case {
    std::string name;
    vl::ConversionMode mode;
    vl::FormatCode kind;
    std::string base;
  };
  const Case cases[] = {
      {"plain.txt", vl::ConversionMode::kTextToSpeech, vl::FormatCode::kTxt, "plain"},
      {"with space 'and' \"quotes\".txt", vl::ConversionMode::kTextToSpeech, vl::FormatCode::kTxt,
       "with space 'and' \"quotes\""},
      {"-leading-dash.mp3", vl::ConversionMode::kSpeechToText, vl::FormatCode::kMp3, "-leading-dash"},
      {"\xE4\xB8\xAD\xE6\x96\x87 \xE5\xBD\x95\xE9\x9F\xB3.WAV", vl::ConversionMode::kSpeechToText, vl::FormatCode::kWav,
       "\xE4\xB8\xAD\xE6\x96\x87 \xE5\xBD\x95\xE9\x9F\xB3"},
      {"UPPER.MP3", vl::ConversionMode::kSpeechToText, vl::FormatCode::kMp3, "UPPER"},
      {"UPPER.MP3", vl::ConversionMode::kTextToSpeech, vl::FormatCode::kUnsupported, "UPPER"},
      {"noextension", vl::ConversionMode::kTextToSpeech, vl::FormatCode::kUnsupported, "noextension"},
      {longStem + ".txt", vl::ConversionMode::kTextToSpeech, vl::FormatCode::kTxt, longStem},
      {"a.b.c.amr", vl::ConversionMode::kSpeechToText, vl::FormatCode::kAmr, "a.b.c"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    // Five bytes, so that the size check below expects 5.
    vltest::WriteFile(path, "12345");
    vl::FileItem item = vl::MakeFileItem(path, c.mode);
    EXPECT_EQ(item.sourcePath, path) << c.name;
    EXPECT_EQ(item.workPath, path) << c.name;
    EXPECT_EQ(item.fileName, c.name) << c.name;
    EXPECT_EQ(item.displayName, c.name) << c.name;
    EXPECT_EQ(item.baseName, c.base) << c.name;
    EXPECT_EQ(item.kind, c.kind) << c.name;
    EXPECT_EQ(item.mode, c.mode) << c.name;
    EXPECT_EQ(item.fileSize, 5u) << c.name;
    // The output folder is the source's own folder and ends in '/', so a file name can be appended
    // directly.
    EXPECT_EQ(item.outputPath, dir.path() + "/") << c.name;
    EXPECT_EQ(item.sampleRate, 8000) << c.name;
    EXPECT_EQ(item.channels, 2) << c.name;
    EXPECT_EQ(item.bitsPerSample, 16) << c.name;
    EXPECT_FALSE(item.probed) << c.name;
    for (const std::string* p : {&item.pcmPath, &item.decodedPcmPath}) {
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // path begins with the temporary folder.
      EXPECT_EQ(p->rfind(temp, 0), 0u) << c.name << ": " << *p;
      EXPECT_LE(vl::FileNameOf(*p).size(), 255u) << c.name;
    }
    EXPECT_EQ(item.decodedPcmPath.substr(item.decodedPcmPath.size() - 4), ".pcm") << c.name;
    EXPECT_EQ(item.pcmPath.substr(item.pcmPath.size() - 8), "_pcm.pcm") << c.name;
  }
}

TEST(FileItemTest, DocumentGetsAReservedTextFileInTemp) {
  ASSERT_TRUE(vl::EnsureDataFolders());
  const std::string temp = vl::GetTempFolder();
  vltest::TempDir dir;
  // The work file's tail "_vl.txt" is two bytes longer than ".docx": 250 + 7 = 257, so this stem
  // too must be shortened to stay within 255.
  const std::string longStem(250, 'd');  // 250 + ".docx" = 255 bytes
  for (const std::string& name : {std::string("report.docx"), std::string("old.DOC"), longStem + ".docx"}) {
    const std::string path = dir.file(name);
    vltest::WriteFile(path, "PK");
    vl::FileItem first = vl::MakeFileItem(path, vl::ConversionMode::kTextToSpeech);
    // The same document is made into an item twice on purpose. The first call leaves its work file
    // on disk, so the second must settle on another name; otherwise two conversions would write
    // their text into one file.
    vl::FileItem second = vl::MakeFileItem(path, vl::ConversionMode::kTextToSpeech);
    EXPECT_EQ(first.sourcePath, path);
    EXPECT_EQ(first.workPath.rfind(temp, 0), 0u) << first.workPath;
    EXPECT_EQ(first.workPath.substr(first.workPath.size() - 7), "_vl.txt") << first.workPath;
    EXPECT_LE(vl::FileNameOf(first.workPath).size(), 255u);
    EXPECT_TRUE(fs::is_regular_file(first.workPath)) << first.workPath;
    EXPECT_NE(first.workPath, second.workPath);  // reserved, so never shared
    EXPECT_EQ(first.outputPath, dir.path() + "/");
    // The source keeps its bytes: making the item neither converts the document nor writes to it.
    EXPECT_EQ(vltest::ReadFile(path), "PK");
  }
}

// UINT64_MAX stands for a size that could not be read, which keeps it apart from an empty file's
// 0. An item is still returned in both cases, so a caller has to look at the size.
TEST(FileItemTest, MissingAndFolderSources) {
  vltest::TempDir dir;
  fs::create_directory(dir.file("folder.txt"));
  vl::FileItem missing = vl::MakeFileItem(dir.file("gone.txt"), vl::ConversionMode::kTextToSpeech);
  EXPECT_EQ(missing.fileSize, UINT64_MAX);
  vl::FileItem folder = vl::MakeFileItem(dir.file("folder.txt"), vl::ConversionMode::kTextToSpeech);
  EXPECT_EQ(folder.fileSize, UINT64_MAX);
  // The kind comes from the name alone, so a folder called folder.txt still counts as kTxt; only
  // the size tells it from a text file.
  EXPECT_EQ(folder.kind, vl::FormatCode::kTxt);
}

}  // namespace
