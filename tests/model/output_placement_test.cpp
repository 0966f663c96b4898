/*
 * Checks where results and temporary files are to go, for files and for typed text. A candidate is
 * only a wished-for path, built from a folder, the source's base name and the extension of the
 * output kind; MakeUniquePath then turns it into a name that is really reserved on disk. For this
 * reason many cases can use paths such as /in/a.txt that the tests never create. Tests that
 * reserve names or look for the desktop folder work in a scratch folder instead.
 */
#include "model/output_placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/unique_path.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// The source need not exist: a missing file only leaves the item's size unknown, and its names and
// folders are still filled in.
vl::FileItem ItemAt(const std::string& path, vl::ConversionMode mode) { return vl::MakeFileItem(path, mode); }

TEST(OutputPlacementTest, ItemOutputCandidateTable) {
  struct Case {
    const char* name;
    std::string source;
    vl::ConversionMode mode;
    std::string folder;  // passed to outputPath; "" keeps the item's own
    vl::FormatCode outputKind;
    std::string expected;
  };
  const Case cases[] = {
      {"beside the source", "/in/a.txt", vl::ConversionMode::kTextToSpeech, "", vl::FormatCode::kMp3, "/in/a.mp3"},
      {"chosen folder with '/'", "/in/a.txt", vl::ConversionMode::kTextToSpeech, "/out/", vl::FormatCode::kWav,
       "/out/a.wav"},
      {"chosen folder typed without '/'", "/in/a.txt", vl::ConversionMode::kTextToSpeech, "/out", vl::FormatCode::kAmr,
       "/out/a.amr"},
      {"recording to docx", "/in/talk.mp3", vl::ConversionMode::kSpeechToText, "", vl::FormatCode::kDocx,
       "/in/talk.docx"},
      {"last dot only", "/in/a.b.wav", vl::ConversionMode::kSpeechToText, "", vl::FormatCode::kTxt, "/in/a.b.txt"},
      {"cjk and blanks", "/in/\xE4\xB8\xAD \xE6\x96\x87.txt", vl::ConversionMode::kTextToSpeech, "/my out",
       vl::FormatCode::kMp3, "/my out/\xE4\xB8\xAD \xE6\x96\x87.mp3"},
  };
  for (const auto& c : cases) {
    vl::FileItem item = ItemAt(c.source, c.mode);
    // An empty folder in the table leaves the value MakeFileItem set, which is the source's
    // folder. A chosen folder is stored just as typed, so the missing '/' in "/out" has to be
    // supplied by ItemOutputCandidate.
    if (!c.folder.empty()) item.outputPath = c.folder;
    EXPECT_EQ(vl::ItemOutputCandidate(item, c.outputKind), c.expected) << c.name;
  }
  // No outputPath at all: the item's own folder, never the current folder.
  vl::FileItem item = ItemAt("/in/a.txt", vl::ConversionMode::kTextToSpeech);
  item.outputPath.clear();
  EXPECT_EQ(vl::ItemOutputCandidate(item, vl::FormatCode::kMp3), "/in/a.mp3");
}

// A document's workPath lies in the temporary folder, so the output folder has to be derived from
// sourcePath. Taken from workPath, the result would land among the temporary files.
TEST(OutputPlacementTest, DocumentOutputGoesBesideTheDocumentNotTemp) {
  vltest::TempDir dir;
  ASSERT_TRUE(vl::EnsureDataFolders());
  vltest::WriteFile(dir.file("r.docx"), "PK");
  vl::FileItem item = ItemAt(dir.file("r.docx"), vl::ConversionMode::kTextToSpeech);
  EXPECT_EQ(vl::SourceFolderOf(item), dir.path() + "/");
  EXPECT_EQ(vl::ItemOutputCandidate(item, vl::FormatCode::kMp3), dir.file("r.mp3"));
}

TEST(OutputPlacementTest, ConvertingTwiceIntoOneFolder) {
  vltest::TempDir dir;
  vltest::WriteFile(dir.file("a.txt"), "text");
  vl::FileItem item = ItemAt(dir.file("a.txt"), vl::ConversionMode::kTextToSpeech);
  std::string names[3];
  // The candidate is the same on each pass. The names differ because MakeUniquePath leaves an
  // empty file behind, which makes that name taken for the next pass: a.mp3, then a_convert.mp3,
  // then a_convert(0).mp3.
  for (auto& n : names) n = vl::MakeUniquePath(vl::ItemOutputCandidate(item, vl::FormatCode::kMp3));
  EXPECT_EQ(names[0], dir.file("a.mp3"));
  EXPECT_EQ(names[1], dir.file("a_convert.mp3"));
  EXPECT_EQ(names[2], dir.file("a_convert(0).mp3"));

  // x.mp3 and x.wav both to Txt in one folder: x.txt, x_convert.txt.
  vltest::WriteFile(dir.file("x.mp3"), "");
  // Both sources have the base name x and so the same candidate, x.txt. The first call reserves
  // it, and the second has to move on to x_convert.txt.
  vltest::WriteFile(dir.file("x.wav"), "");
  EXPECT_EQ(vl::MakeUniquePath(vl::ItemOutputCandidate(ItemAt(dir.file("x.mp3"), vl::ConversionMode::kSpeechToText),
                                                       vl::FormatCode::kTxt)),
            dir.file("x.txt"));
  EXPECT_EQ(vl::MakeUniquePath(vl::ItemOutputCandidate(ItemAt(dir.file("x.wav"), vl::ConversionMode::kSpeechToText),
                                                       vl::FormatCode::kTxt)),
            dir.file("x_convert.txt"));
}

TEST(OutputPlacementTest, TypedTextFolderAndName) {
  vltest::TempDir dir;
  // HOME points into the scratch folder and the two desktop settings are given no value, so the
  // answer depends on HOME alone and the real desktop is left out of the test.
  vltest::ScopedEnv home("HOME", dir.path());
  vltest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  vltest::ScopedEnv desktop("XDG_DESKTOP_DIR", std::nullopt);
  // A chosen folder comes back unchanged and wins over the desktop; only an empty choice falls
  // back to it.
  EXPECT_EQ(vl::TypedTextOutputFolder("/chosen"), "/chosen");
  const std::string folder = vl::TypedTextOutputFolder("");
  EXPECT_EQ(folder, dir.path() + "/Desktop");
  // The test made no Desktop folder, so the call above must have created it.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(vl::TypedTextOutputCandidate(folder, vl::FormatCode::kWav), dir.path() + "/Desktop/vlconverter.wav");
  EXPECT_EQ(vl::TypedTextOutputCandidate("/chosen/", vl::FormatCode::kMp3), "/chosen/vlconverter.mp3");
}

TEST(OutputPlacementTest, TemporaryNamesTable) {
  // The temporary folder ends in '/', which is why the expected names below are simply appended to
  // it.
  const std::string temp = vl::GetTempFolder();
  ASSERT_FALSE(temp.empty());
  // The preview, the middle file and the item's two pcm paths share the stem "song" and differ
  // only in their tails. Two equal tails would let one step overwrite another's data.
  vl::FileItem item = ItemAt("/in/song.mp3", vl::ConversionMode::kSpeechToText);
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {vl::ItemPreviewCandidate(item), temp + "song.wav"},
      {vl::MiddlePcmCandidate(item), temp + "song_middle.pcm"},
      {vl::TypedTextPreviewCandidate(), temp + "vlconverter.wav"},
      {vl::TypedTextPcmCandidate(), temp + "vlconverter.pcm"},
      {vl::TypedTextEditFile(), temp + "vledit.txt"},
      {item.pcmPath, temp + "song_pcm.pcm"},
      {item.decodedPcmPath, temp + "song.pcm"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  // A 255-byte stem still gives a usable name, shortened, same tail.
  vl::FileItem longItem = ItemAt("/in/" + std::string(251, 'q') + ".mp3", vl::ConversionMode::kSpeechToText);
  // The tail "_middle.pcm" takes 11 bytes, which leaves 244 of the 251 for the stem. The name
  // therefore comes out at exactly 255 bytes, with the tail intact.
  std::string middle = vl::MiddlePcmCandidate(longItem);
  EXPECT_EQ(vl::FileNameOf(middle).size(), 255u);
  EXPECT_EQ(middle.substr(middle.size() - 11), "_middle.pcm");
}

}  // namespace
