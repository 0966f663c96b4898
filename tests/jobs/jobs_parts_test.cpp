// The jobs' small rules on their own: row percentages, the preview cut,
// chunk sizes, joining chunk texts, and the folder walk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/file_list.h"
#include "jobs/folder_walk.h"
#include "jobs/ordered_recognition.h"
#include "jobs/progress_forwarder.h"
#include "jobs/speech_to_text_job.h"
#include "jobs/text_to_speech_job.h"
#include "tests/common/test_support.h"
#include "tests/support/unprivileged.h"
#include "tests/jobs/recording_window_sink.h"

namespace {

// Each stage fills half the row and fractions are cut off: 200 of 450 is 22.2, so 22 in the first
// stage, and 352000 of 960000 adds 18 to 50, giving 68. Values outside the range are clamped, and
// a total of 0 counts as a finished stage instead of dividing by zero.
TEST(ProgressForwarder, StagesMapToHalvesOfTheRow) {
  struct Case {
    int64_t done, total;
    bool second;
    int percent;
  } cases[] = {
      {0, 100, false, 0},    {100, 100, false, 50}, {0, 100, true, 50},      {100, 100, true, 100},
      {99, 100, false, 49},  {200, 450, false, 22}, {450, 450, false, 50},   {352000, 960000, true, 68},
      {500, 100, true, 100}, {-5, 100, false, 0},   {3, 0, false, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vl::ProgressForwarder::Percent(c.done, c.total, c.second), c.percent)
        << c.done << "/" << c.total << (c.second ? " second" : " first");
}

// A recording's decode takes a second where its recognition takes minutes:
// it gets a small share of the row, and the recognition the rest.
TEST(ProgressForwarder, ARecordingsDecodeIsASmallShareOfItsRow) {
  const int share = vl::kRecognitionDecodeShare;
  struct Case {
    int64_t done, total;
    bool second;
    int percent;
  } cases[] = {
      {0, 100, false, 0}, {100, 100, false, share}, {0, 100, true, share}, {50, 100, true, share + (100 - share) / 2},
      {100, 100, true, 100}, {3, 0, false, share},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vl::ProgressForwarder::Percent(c.done, c.total, c.second, share), c.percent)
        << c.done << "/" << c.total << (c.second ? " second" : " first");

  vl::FileList list;
  vltest::TempDir dir;
  const std::string a = dir.file("a.wav");
  vltest::WriteFile(a, "x");
  list.Add(a, vl::ConversionMode::kSpeechToText);
  vltest::RecordingWindowSink sink;
  vl::ProgressForwarder forwarder(list);
  forwarder.SetSink(&sink);
  // With this share set, the decode ends at the share and the recognition runs from there to 100.
  // The exact values expected below hold only while both come out even, because the forwarder
  // rounds odd percentages down.
  forwarder.SetFirstStageShare(share);
  forwarder.OnDecodeProgress(a, 100, 100);
  forwarder.OnEncodeProgress(a, 1, 2);
  auto events = sink.Events(vl::MSG_ITEM_PROGRESS);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].b, share);
  EXPECT_EQ(events[1].b, share + (100 - share) / 2);

  // Seventeen equal chunks past the decode land on odd percentages (11, 19,
  // 27, ...): each still moves the row.
  vltest::RecordingWindowSink chunks;
  // A fresh sink leaves the two events above out of the count. The first chunk's percentage is
  // lower than the last one sent for this row, and it must still go out for all seventeen to
  // arrive.
  forwarder.SetSink(&chunks);
  const int64_t total = 5452800;
  for (int k = 1; k <= 17; ++k) forwarder.OnEncodeProgress(a, total * k / 17, total);
  events = chunks.Events(vl::MSG_ITEM_PROGRESS);
  ASSERT_EQ(events.size(), 17u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].b % 2, 0);
    if (i > 0) {
      EXPECT_GT(events[i].b, events[i - 1].b);
    }
  }
  EXPECT_EQ(events.back().b, 100);
}

TEST(ProgressForwarder, SendsEvenPercentsOnceForTheListedRow) {
  vl::FileList list;
  vltest::TempDir dir;
  // The second row is the one under test, so an event that wrongly named row 0 would show.
  const std::string a = dir.file("a.txt"), b = dir.file("b.txt");
  vltest::WriteFile(a, "x");
  vltest::WriteFile(b, "y");
  list.Add(a, vl::ConversionMode::kTextToSpeech);
  list.Add(b, vl::ConversionMode::kTextToSpeech);
  vltest::RecordingWindowSink sink;
  vl::ProgressForwarder forwarder(list);
  forwarder.OnDecodeProgress(b, 1, 2);  // no sink yet: dropped
  forwarder.SetSink(&sink);
  forwarder.OnDecodeProgress(b, 99, 100);   // 49: odd, sent as 48
  forwarder.OnDecodeProgress(b, 98, 100);   // 49 again, 48: dropped
  forwarder.OnDecodeProgress(b, 100, 100);  // 50
  // The end of the first stage and the start of the second are both 50, so the change of stage
  // sends nothing new.
  forwarder.OnEncodeProgress(b, 0, 100);    // 50 again: dropped
  forwarder.OnEncodeProgress(b, 100, 100);  // 100
  // A path outside the list still produces an event, with -1 as its row. It also reports 100, yet
  // the filter for repeated values does not swallow it.
  forwarder.OnEncodeProgress("/not/listed", 100, 100);
  const auto events = sink.Events(vl::MSG_ITEM_PROGRESS);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].a, 1);
  EXPECT_EQ(events[0].b, 48);
  EXPECT_EQ(events[1].b, 50);
  EXPECT_EQ(events[2].b, 100);
  EXPECT_EQ(events[3].a, -1);
}

TEST(PreviewCut, KeepsTheFirst25Characters) {
  // Each of these characters takes three bytes in UTF-8, so the first 30 bytes below are 10
  // characters, and a cut that counted bytes would fail. The four-byte emoji counts as one
  // character; its literal is split before "b" because the hex escape would otherwise take in that
  // letter as a digit.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "字";
  struct Case {
    std::string in;
    size_t chars;
  } cases[] = {{forty, 25}, {forty.substr(0, 30), 10}, {"", 0}, {std::string(30, 'a'), 25}, {"a\xF0\x9F\x98\x80" "b", 3}};
  for (const Case& c : cases) {
    const std::string cut = vl::PreviewCut(c.in);
    size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters.
    for (unsigned char ch : cut)
      if ((ch & 0xC0) != 0x80) ++chars;
    EXPECT_EQ(chars, c.chars) << c.in;
    EXPECT_EQ(c.in.compare(0, cut.size(), cut), 0) << "a prefix of the text";
  }
}

// At 32000 bytes a second (16 kHz, mono, 16-bit), 800000 bytes hold 25 seconds and 320000 hold 10.
// A recording of 26 seconds therefore goes out as 10, 10 and 6 seconds. An unknown or zero
// duration takes the large size.
TEST(ChunkBytes, TwentyFiveSecondsOrLessGoInOneLargeChunk) {
  EXPECT_EQ(vl::ChunkBytesFor(0), 800000u);
  EXPECT_EQ(vl::ChunkBytesFor(20), 800000u);
  EXPECT_EQ(vl::ChunkBytesFor(25), 800000u);
  EXPECT_EQ(vl::ChunkBytesFor(26), 320000u);
  EXPECT_EQ(vl::ChunkBytesFor(3600), 320000u);
}

// A blank goes in only where two Latin words would otherwise run together. None is added after an
// existing blank, next to an empty text, or after Chinese text or punctuation, even when a Latin
// word follows.
TEST(ChunkText, LatinWordsCutByAChunkStayApart) {
  struct Case {
    std::string sofar, next, joined;
  } cases[] = {
      {"hello world", "this is", "hello world this is"},
      {"你好", "世界", "你好世界"},
      {"", "first", "first"},
      {"ends with a blank ", "next", "ends with a blank next"},
      {"word", "", "word"},
      {"一句话。", "next", "一句话。next"},
  };
  for (const Case& c : cases) {
    std::string s = c.sofar;
    vl::AppendChunkText(s, c.next);
    EXPECT_EQ(s, c.joined);
  }
}

TEST(FolderWalk, MatchingFilesInOrderWithADepthCapAndNoLinkedFolders) {
  vltest::TempDir dir;
  namespace fs = std::filesystem;
  std::string deep = dir.path();
  for (int i = 0; i < 20; ++i) {
    deep += "/d" + std::to_string(i);
    fs::create_directory(deep);
    vltest::WriteFile(deep + "/t" + std::to_string(i) + ".txt", "x");
  }
  vltest::WriteFile(dir.file("b.TXT"), "x");
  vltest::WriteFile(dir.file("a.docx"), "x");
  vltest::WriteFile(dir.file("c.mp3"), "x");
  // This link leads back to the top folder; following it would list the same files again under
  // longer paths. The linked file below is listed like an ordinary one.
  fs::create_directory_symlink(dir.path(), dir.file("d0/up"));
  fs::create_symlink(dir.file("b.TXT"), dir.file("link.txt"));

  const auto text = vl::FilesInFolder(dir.path(), vl::ConversionMode::kTextToSpeech, 3);
  // The order is that of the full paths, not folder by folder: "d0/d1/d2/t2.txt" precedes
  // "d0/d1/t1.txt" because "d" sorts before "t". A cap of 3 stops after d2, and the extension
  // matches in either case.
  std::vector<std::string> expected = {dir.file("a.docx"), dir.file("b.TXT"), dir.file("d0/d1/d2/t2.txt"), dir.file("d0/d1/t1.txt"), dir.file("d0/t0.txt"),
                                       dir.file("link.txt")};
  EXPECT_EQ(text, expected);
  EXPECT_EQ(vl::FilesInFolder(dir.path(), vl::ConversionMode::kSpeechToText),
            std::vector<std::string>{dir.file("c.mp3")});
  EXPECT_EQ(vl::FilesInFolder(dir.path(), vl::ConversionMode::kTextToSpeech).size(), 3u + 16u)
      << "the default cap reaches the folders 16 levels below";
  EXPECT_TRUE(vl::FilesInFolder(dir.file("missing"), vl::ConversionMode::kTextToSpeech).empty());
}

TEST(FolderWalk, EverySkippedFolderIsReportedWithItsReason) {
  vltest::TempDir dir;
  namespace fs = std::filesystem;
  std::string deep = dir.file("deep");
  fs::create_directory(deep);
  // The path grows inside the call, so each folder is created within the one before, and "deep"
  // ends at d2, four levels below the top.
  for (int i = 0; i < 3; ++i) fs::create_directory(deep += "/d" + std::to_string(i));
  vltest::WriteFile(deep + "/far.txt", "x");
  fs::create_directory(dir.file("closed"));
  vltest::WriteFile(dir.file("closed/hidden.txt"), "x");
  vltest::WriteFile(dir.file("open.txt"), "x");
  chmod(dir.file("closed").c_str(), 0);
  vltest::OpenForWalking(dir.path());

  std::vector<vl::SkippedFolder> skipped;
  // With a cap of 2, "deep" and d0 are walked and d1 is the first folder too far down. Only d1 is
  // reported, not d2 inside it.
  vl::FilesInFolder(dir.path(), vl::ConversionMode::kTextToSpeech, 2, &skipped);
  ASSERT_FALSE(skipped.empty());
  // The last entry is checked because "closed" comes before it when the current user cannot read
  // that folder, and is absent when the tests run as root.
  EXPECT_EQ(skipped.back().path, dir.file("deep/d0/d1"));
  EXPECT_EQ(skipped.back().reason, "lies more than 2 folders deep");

  // Root reads any folder; the unreadable one shows as another user.
  const auto result = vltest::RunUnprivileged([&] {
    std::vector<vl::SkippedFolder> seen;
    // The full depth reaches far.txt, which leaves the unreadable folder as the only one skipped.
    const auto files = vl::FilesInFolder(dir.path(), vl::ConversionMode::kTextToSpeech, vl::kMaxFolderDepth, &seen);
    return files == std::vector<std::string>{dir.file("deep/d0/d1/d2/far.txt"), dir.file("open.txt")} &&
           seen.size() == 1 && seen[0].path == dir.file("closed") &&
           seen[0].reason == "cannot be read (permission denied)";
  });
  // Access is restored before the skip below, which returns from the test, so the folder's
  // contents can be removed again.
  chmod(dir.file("closed").c_str(), 0700);
  if (result == vltest::UnprivilegedResult::kUnavailable) GTEST_SKIP() << "no unprivileged user to read as";
  EXPECT_EQ(result, vltest::UnprivilegedResult::kPassed);
}

}  // namespace
