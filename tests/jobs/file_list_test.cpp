/*
 * Exercises vl::FileList against real files: adding, looking up, probing, updating, removing and
 * clearing, alone and from several threads. User files live in a directory of the test's own,
 * while the list's intermediates go to the shared temporary folder, which is emptied before a test
 * starts; many checks rest on telling those two places apart. A probe works on a copy of a row,
 * and the result reaches the list through Update. The last part replays scripted changes and
 * compares the list's lookups with a plain scan of its rows after each step.
 */
#include "jobs/file_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "support/paths.h"
#include "support/strings.h"
#include "tests/common/test_support.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A RIFF WAVE file of 16-bit mono samples at the rate, `seconds` long.
std::string WaveBytes(int rate, int seconds) {
  // Two bytes per sample and one channel, so 8000 Hz for 3 seconds gives 48000 data bytes; zero
  // seconds gives a bare 44-byte header.
  uint32_t data = static_cast<uint32_t>(rate * 2 * seconds);
  std::string b;
  // Shifting out the lowest byte first writes the little-endian order RIFF requires, whatever the
  // byte order of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  b += "RIFF";
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
  // samples.
  u32(36 + data);
  b += "WAVEfmt ";
  // The length of the format fields that follow; the two ones after it mean plain PCM and a single
  // channel.
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  // The byte rate lands at offset 28, which is where FileReadingProber reads it back to work out
  // the duration.
  u32(static_cast<uint32_t>(rate * 2));
  u16(2);
  u16(16);
  b += "data";
  u32(data);
  b.append(data, '\0');
  return b;
}

// Reads the files for real, with just enough understanding for the list's
// flow: a recording is a RIFF WAVE whose header gives the byte rate (its
// duration is the data bytes over it); a text is UTF-8 or unreadable.
// `during` runs inside each probe, for the tests of what the list allows
// meanwhile.
class FileReadingProber : public vl::IItemProber {
 public:
  explicit FileReadingProber(std::function<void(vl::FileItem&)> during = nullptr) : during_(std::move(during)) {}

  bool ProbeAudio(vl::FileItem& item) override {
    // The hook runs before the file is read, so a hook that blocks holds the whole probe open.
    if (during_) during_(item);
    std::string bytes = vltest::ReadFile(item.workPath);
    // The size check comes first: it keeps the copy at offset 28 inside the buffer and the
    // subtraction of 44 below from wrapping around.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
    uint32_t byteRate = 0;
    std::memcpy(&byteRate, bytes.data() + 28, 4);
    // A zero rate would otherwise be the divisor two lines down.
    if (byteRate == 0) return false;
    // Whole seconds, rounded down: 48000 data bytes at 16000 bytes a second give 3, and a header
    // without samples gives 0.
    item.durationSeconds = static_cast<int>((bytes.size() - 44) / byteRate);
    return true;
  }

  void ProbeText(vl::FileItem& item) override {
    if (during_) during_(item);
    // There is no return value to fail with, so a missing file or a folder is reported through the
    // encoding, with a count of zero.
    if (!fs::is_regular_file(item.workPath)) {
      item.textEncoding = vl::TextEncoding::kUnreadable;
      item.charCount = 0;
      return;
    }
    std::string bytes = vltest::ReadFile(item.workPath);
    item.textEncoding =
        vl::IsValidUtf8(bytes.data(), bytes.size()) ? vl::TextEncoding::kUtf8 : vl::TextEncoding::kUnreadable;
    // Counts wide characters, not bytes: two Chinese characters of three bytes each plus " ok" are
    // 9 bytes but 5 characters.
    item.charCount = static_cast<int64_t>(vl::Utf8ToWide(bytes).size());
  }

 private:
  std::function<void(vl::FileItem&)> during_;
};

// Gives a test its own directory for user files and an emptied temporary folder for the list's
// intermediates.
class FileListTest : public ::testing::Test {
 protected:
  // The folders must exist before they can be emptied. Leftovers from an earlier test would upset
  // checks that count files or expect exact names in the temporary folder. A fatal failure here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(vl::EnsureDataFolders());
    vl::DeleteFilesInFolder(vl::GetTempFolder());
  }
  // Returns the full path, the form in which the list takes files and looks them up.
  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = dir_.file(name);
    vltest::WriteFile(path, bytes);
    return path;
  }
  // Stands for the user's own folder: what lies here has to survive removals and clears.
  vltest::TempDir dir_;
};

TEST_F(FileListTest, AddLooksUpAndRefusesDuplicates) {
  vl::FileList list(std::make_unique<FileReadingProber>());
  const std::string a = Make("a.txt", "hello");
  // The upper-case extension must still give kMp3, and the one-byte content shows that Add goes by
  // the name and does not read the audio.
  const std::string b = Make("b.MP3", "x");
  EXPECT_TRUE(list.Add(a, vl::ConversionMode::kTextToSpeech));
  EXPECT_FALSE(list.Add(a, vl::ConversionMode::kTextToSpeech));
  EXPECT_TRUE(list.Add(b, vl::ConversionMode::kSpeechToText));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf(a), 0);
  EXPECT_EQ(list.IndexOf(b), 1);
  EXPECT_EQ(list.IndexOf(dir_.file("other.txt")), -1);
  EXPECT_EQ(list.Get(1)->kind, vl::FormatCode::kMp3);
  EXPECT_EQ(list.GetByPath(a)->fileName, "a.txt");
  // A file that needs no text extracted is worked on in place, so its work path equals its source
  // path.
  EXPECT_EQ(list.GetBySourcePath(b)->workPath, b);
  EXPECT_FALSE(list.Add("", vl::ConversionMode::kTextToSpeech));
  // Just below the range, just past the end (the count is 2) and far beyond it.
  for (int index : {-1, 2, 1000}) EXPECT_FALSE(list.Get(index)) << index;
  EXPECT_FALSE(list.GetByPath("/nowhere"));
  EXPECT_FALSE(list.GetBySourcePath("/nowhere"));
}

TEST_F(FileListTest, DocumentIsListedOnceAndNamedInTemp) {
  vl::FileList list(std::make_unique<FileReadingProber>());
  // The content is no real document; adding and naming do not depend on it.
  const std::string doc = Make("report.docx", "PK");
  ASSERT_TRUE(list.Add(doc, vl::ConversionMode::kTextToSpeech));
  // The work path is a temporary file; adding the document again must
  // still find it listed.
  EXPECT_FALSE(list.Add(doc, vl::ConversionMode::kTextToSpeech));
  EXPECT_EQ(list.Count(), 1);
  vl::FileItem item = list.GetBySourcePath(doc).value();
  // rfind with position 0 can match at the very start alone, which makes this a "starts with"
  // test.
  EXPECT_EQ(item.workPath.rfind(vl::GetTempFolder(), 0), 0u);
  // "_vl.txt" is 7 characters long.
  EXPECT_EQ(item.workPath.substr(item.workPath.size() - 7), "_vl.txt");
  // An empty output folder means the folder of the source file, with a trailing slash; a chosen
  // folder is taken as given, with no slash added.
  list.SetOutputFolder("");
  EXPECT_EQ(list.Get(0)->outputPath, dir_.path() + "/");
  list.SetOutputFolder("/chosen/out");
  EXPECT_EQ(list.Get(0)->outputPath, "/chosen/out");
}

// Without a temporary folder a document has nowhere for its text: it is not
// listed (the window then reports it), while a plain text still is.
TEST_F(FileListTest, DocumentWithoutTemporaryFolderIsNotListed) {
  vltest::WriteFile(dir_.file("blocker"), "x");
  // The data folder is placed beneath a regular file, so no directory can be created there and the
  // temporary folder cannot come into being.
  vltest::ScopedEnv data("XDG_DATA_HOME", dir_.file("blocker") + "/share");
  vl::FileList list;
  EXPECT_FALSE(list.Add(Make("r.docx", "PK"), vl::ConversionMode::kTextToSpeech));
  EXPECT_TRUE(list.Add(Make("t.txt", "abc"), vl::ConversionMode::kTextToSpeech));
  EXPECT_EQ(list.Count(), 1);
}

// Each row goes through the full path of an item: Add, FirstUnprobed, Probe on the copy, then
// either removal after a failure or Update after a success.
TEST_F(FileListTest, ProbeFlowTable) {
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;  // "<dir>" makes a folder of that name
    vl::ConversionMode mode;
    // When this is false the loop leaves the row early, so the duration, encoding and character
    // columns are not compared.
    bool ok;
    int duration;
    vl::TextEncoding encoding;
    int64_t chars;
  };
  // The encoding and character columns count for texts alone; in the recording rows they are
  // fillers.
  const Case cases[] = {
      {"recording", "talk.wav", WaveBytes(8000, 3), vl::ConversionMode::kSpeechToText, true, 3, vl::TextEncoding::kAnsi,
       0},
      {"short recording", "blip.wav", WaveBytes(8000, 0), vl::ConversionMode::kSpeechToText, true, 0,
       vl::TextEncoding::kAnsi, 0},
      {"not a recording", "fake.mp3", "#EXTM3U\nhttp://127.0.0.1/x.mp3\n", vl::ConversionMode::kSpeechToText, false, 0,
       vl::TextEncoding::kAnsi, 0},
      {"text", "t.txt", "\xE4\xB8\xAD\xE6\x96\x87 ok", vl::ConversionMode::kTextToSpeech, true, 0,
       vl::TextEncoding::kUtf8, 5},
      {"unreadable text is still listed", "bad.txt", "\xFF\xFE\xFD", vl::ConversionMode::kTextToSpeech, true, 0,
       vl::TextEncoding::kUnreadable, 0},
      {"folder named like a text", "dir.txt", "<dir>", vl::ConversionMode::kTextToSpeech, false, 0,
       vl::TextEncoding::kAnsi, 0},
      {"folder named like a recording", "dir.wav", "<dir>", vl::ConversionMode::kSpeechToText, false, 0,
       vl::TextEncoding::kAnsi, 0},
  };
  for (const auto& c : cases) {
    vl::FileList list(std::make_unique<FileReadingProber>());
    std::string path = dir_.file(c.file);
    if (c.bytes == "<dir>") {
      fs::create_directory(path);
    } else {
      vltest::WriteFile(path, c.bytes);
    }
    // Add must accept the rows that fail later too, folders included: turning them away is the job
    // of Probe.
    ASSERT_TRUE(list.Add(path, c.mode)) << c.name;
    vl::FileItem item = list.FirstUnprobed().value();
    ASSERT_EQ(item.workPath, path) << c.name;
    bool ok = list.Probe(item);
    EXPECT_EQ(ok, c.ok) << c.name;
    // A failed probe marks the copy as probed as well.
    EXPECT_TRUE(item.probed) << c.name;
    if (!ok) {
      // The probe command's part: drop the item, leave the file alone.
      list.RemoveByPath(item.workPath);
      EXPECT_EQ(list.Count(), 0) << c.name;
      EXPECT_TRUE(fs::exists(path)) << c.name;
      continue;
    }
    EXPECT_EQ(item.durationSeconds, c.duration) << c.name;
    // The size is that of the file on disk, so a recording counts its header: 48044 bytes for the
    // first row.
    EXPECT_EQ(item.sizeText, vl::FormatFileSize(static_cast<int64_t>(c.bytes.size()))) << c.name;
    if (c.mode == vl::ConversionMode::kTextToSpeech) {
      EXPECT_EQ(item.textEncoding, c.encoding) << c.name;
      EXPECT_EQ(item.charCount, c.chars) << c.name;
    }
    // Probe worked on the copy; the list changes with Update only.
    EXPECT_FALSE(list.Get(0)->probed) << c.name;
    // Once the sole row is stored as probed, FirstUnprobed has nothing left to return.
    EXPECT_TRUE(list.Update(item)) << c.name;
    EXPECT_TRUE(list.Get(0)->probed) << c.name;
    EXPECT_FALSE(list.FirstUnprobed()) << c.name;
  }
}

// With no prober a recording fails, since nothing can tell its duration, while a text passes and
// is marked unreadable. The size text is filled in regardless.
TEST_F(FileListTest, ProbeWithoutProber) {
  vl::FileList list;
  const std::string wav = Make("a.wav", WaveBytes(8000, 1));
  const std::string txt = Make("a.txt", "abc");
  list.Add(wav, vl::ConversionMode::kSpeechToText);
  list.Add(txt, vl::ConversionMode::kTextToSpeech);
  vl::FileItem speech = list.Get(0).value();
  vl::FileItem text = list.Get(1).value();
  EXPECT_FALSE(list.Probe(speech));
  EXPECT_TRUE(list.Probe(text));
  EXPECT_EQ(text.textEncoding, vl::TextEncoding::kUnreadable);
  EXPECT_EQ(text.sizeText, "3.00 B");
}

// A slow worker may come back with a copy of a row that has been removed meanwhile. Update has to
// refuse it and must not bring the row back.
TEST_F(FileListTest, UpdateAfterRemovalDoesNothing) {
  vl::FileList list;
  const std::string a = Make("a.txt", "x");
  list.Add(a, vl::ConversionMode::kTextToSpeech);
  vl::FileItem copy = list.Get(0).value();
  list.RemoveByPath(a);
  copy.charCount = 42;
  EXPECT_FALSE(list.Update(copy));
  EXPECT_EQ(list.Count(), 0);
  // A blank item matches no row either, so it is refused in the same way.
  vl::FileItem blank = vl::BlankItem();
  EXPECT_FALSE(list.Update(blank));
}

// Row 0 is a recording with several intermediates and row 1 a document with one. Removing them
// must delete what lies in the temporary folder and nothing outside it.
TEST_F(FileListTest, RemoveAtDeletesOnlyItsTemporaryFiles) {
  vl::FileList list;
  const std::string temp = vl::GetTempFolder();
  const std::string wav = Make("song.wav", WaveBytes(8000, 1));
  const std::string doc = Make("paper.docx", "PK");
  list.Add(wav, vl::ConversionMode::kSpeechToText);
  list.Add(doc, vl::ConversionMode::kTextToSpeech);
  vl::FileItem item = list.Get(0).value();
  // These two names are set by hand, while decodedPcmPath keeps the value the list gave it; all
  // three are expected to be deleted with the row.
  item.middlePcmPath = temp + "song_middle(0).pcm";
  item.previewPath = temp + "song.wav";
  // A corrupted record naming a user's file must not cost the user that file.
  const std::string precious = Make("precious.pcm", "keep");
  item.pcmPath = precious;
  ASSERT_TRUE(list.Update(item));
  // The files are created first, since otherwise their absence after the removal would prove
  // nothing.
  for (const std::string& p : {item.decodedPcmPath, item.middlePcmPath, item.previewPath}) {
    vltest::WriteFile(p, "pcm");
  }
  const std::string docText = list.Get(1)->workPath;
  // The test did not write this file: Add creates it to reserve the name.
  ASSERT_TRUE(fs::exists(docText));

  list.RemoveAt(5);  // out of range: nothing happens
  list.RemoveAt(-1);
  EXPECT_EQ(list.Count(), 2);

  list.RemoveAt(0);
  EXPECT_EQ(list.Count(), 1);
  for (const std::string& p : {item.decodedPcmPath, item.middlePcmPath, item.previewPath}) {
    EXPECT_FALSE(fs::exists(p)) << p;
  }
  // pcmPath pointed here, outside the temporary folder, so the file must be left as it was.
  EXPECT_EQ(vltest::ReadFile(precious), "keep");
  EXPECT_TRUE(fs::exists(wav));

  // The document has moved up from row 1 to row 0 after the first removal.
  list.RemoveAt(0);
  EXPECT_FALSE(fs::exists(docText));
  EXPECT_TRUE(fs::exists(doc));
}

TEST_F(FileListTest, ClearEmptiesListAndTempFolder) {
  vl::FileList list;
  const std::string temp = vl::GetTempFolder();
  list.Add(Make("a.txt", "x"), vl::ConversionMode::kTextToSpeech);
  list.Add(Make("b.docx", "PK"), vl::ConversionMode::kTextToSpeech);
  // Belongs to no row, yet Clear has to delete it: the folder is emptied, not just the files the
  // rows name.
  vltest::WriteFile(temp + "segment_0.mp3", "x");
  // Clearing does not descend: a subfolder and its content stay.
  fs::create_directories(temp + "keep/");
  vltest::WriteFile(temp + "keep/inner.pcm", "x");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(fs::exists(temp + "segment_0.mp3"));
  EXPECT_TRUE(fs::exists(temp + "keep/inner.pcm"));
  EXPECT_TRUE(fs::exists(dir_.file("a.txt")));
  EXPECT_TRUE(fs::exists(dir_.file("b.docx")));
}

// With a run folder of its own, a list removes and clears only its own
// intermediates: another run's folder, with files of the very same names,
// is never touched.
TEST_F(FileListTest, ARunFolderListCleansOnlyItsOwnFolder) {
  vltest::TempDir mine, theirs;
  // The trailing slash belongs to the folder argument; the file names expected below follow
  // directly after it.
  vl::FileList list(nullptr, mine.path() + "/");
  const std::string doc = Make("same.docx", "PK");
  ASSERT_TRUE(list.Add(doc, vl::ConversionMode::kTextToSpeech));
  ASSERT_TRUE(list.Add(Make("same.txt", "x"), vl::ConversionMode::kTextToSpeech));
  const vl::FileItem item = list.Get(0).value();
  // Intermediates are named after the source without its extension, so two runs that take the same
  // document arrive at the same names and are kept apart by the folder alone.
  EXPECT_EQ(item.workPath, mine.file("same_vl.txt"));
  EXPECT_EQ(item.pcmPath, mine.file("same_pcm.pcm"));
  for (const char* name : {"same_vl.txt", "same_pcm.pcm", "same.pcm", "lock"})
    vltest::WriteFile(theirs.file(name), "another run's");
  vltest::WriteFile(item.pcmPath, "pcm");
  vltest::WriteFile(mine.file("lock"), "held");

  list.RemoveAt(0);
  EXPECT_FALSE(fs::exists(item.workPath));
  EXPECT_FALSE(fs::exists(item.pcmPath));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // The comparison covers the full set of names, so a file deleted from the other folder and a
  // file added to it would both show.
  EXPECT_EQ(vltest::FilesIn(theirs.path()),
            (std::vector<std::string>{"lock", "same.pcm", "same_pcm.pcm", "same_vl.txt"}));
  EXPECT_EQ(vltest::FilesIn(mine.path()), std::vector<std::string>{"lock"}) << "the run's own lock stays";
  EXPECT_TRUE(fs::exists(doc));
}

// The window keeps working while a probe is slow: the probe runs with the
// list unlocked, so adds, lookups and removals go through meanwhile.
TEST_F(FileListTest, SlowProbeDoesNotBlockTheList) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto during = [&](vl::FileItem&) {
    // A promise can be set once; a second probe through this hook would throw here.
    entered.set_value();
    // The limit lets the probing thread finish even if the test gives up before it sets release.
    released.wait_for(10s);
  };
  vl::FileList list(std::make_unique<FileReadingProber>(during));
  const std::string wav = Make("slow.wav", WaveBytes(8000, 2));
  list.Add(wav, vl::ConversionMode::kSpeechToText);
  vl::FileItem item = list.Get(0).value();
  auto probe = std::async(std::launch::async, [&] { return list.Probe(item); });
  // The other calls must start after the probe is inside the prober; if they ran earlier, they
  // would pass without showing anything about locking.
  ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
  auto others = std::async(std::launch::async, [&] {
    list.Add(Make("other.txt", "abc"), vl::ConversionMode::kTextToSpeech);
    int n = list.Count();
    list.SetOutputFolder("");
    // Two rows plus index 0 for the recording make 2; if the recording were not found, the -1
    // would make it 1.
    return n + list.IndexOf(wav);
  });
  // Checked before release is set, while the prober is still held in its hook.
  EXPECT_EQ(others.wait_for(10s), std::future_status::ready) << "the list stayed locked during a probe";
  release.set_value();
  ASSERT_EQ(probe.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(probe.get());
  EXPECT_EQ(others.get(), 2);
  // The probing thread writes to item, so it is read after probe.get() has returned.
  EXPECT_EQ(item.durationSeconds, 2);
}

// A progress sink or prober that looks the list up on the probing thread
// itself must not deadlock.
TEST_F(FileListTest, LookupsFromInsideAProbe) {
  // The hook has to exist before the list that owns its prober, so it reaches the list through
  // this pointer, which is set before the first probe.
  vl::FileList* self = nullptr;
  // Differs from -1, so a hook that did not run can be told from a lookup that found nothing.
  int seenIndex = -2;
  auto during = [&](vl::FileItem& item) { seenIndex = self->IndexOf(item.workPath); };
  vl::FileList list(std::make_unique<FileReadingProber>(during));
  self = &list;
  const std::string txt = Make("look.txt", "abc");
  list.Add(txt, vl::ConversionMode::kTextToSpeech);
  vl::FileItem item = list.Get(0).value();
  auto probe = std::async(std::launch::async, [&] { return list.Probe(item); });
  ASSERT_EQ(probe.wait_for(10s), std::future_status::ready) << "deadlock inside Probe";
  EXPECT_TRUE(probe.get());
  EXPECT_EQ(seenIndex, 0);
}

// Both handlers are empty: the test needs an object whose address it can compare, and no progress
// is reported to it.
class CountingSink : public vl::IProgressHandler {
 public:
  void OnDecodeProgress(const std::string&, int64_t, int64_t) override {}
  void OnEncodeProgress(const std::string&, int64_t, int64_t) override {}
};

TEST_F(FileListTest, ProgressSinkIsKept) {
  vl::FileList list;
  EXPECT_EQ(list.GetProgressSink(), nullptr);
  // Declared after the list and so destroyed before it: the list must neither own the sink nor
  // call it while being destroyed.
  CountingSink sink;
  list.SetProgressSink(&sink);
  EXPECT_EQ(list.GetProgressSink(), &sink);
}

// Two threads adding the same files at once: each file is listed once and
// no reserved temporary name is left behind for the loser.
TEST_F(FileListTest, ConcurrentAddsListEachFileOnce) {
  vl::FileList list;
  std::vector<std::string> paths;
  for (int i = 0; i < 50; ++i) paths.push_back(Make("d" + std::to_string(i) + ".docx", "PK"));
  // Counts the adds this thread won. How the files divide between the threads is open, for example
  // 30 and 20, but the sum must be 50.
  auto addAll = [&] {
    int added = 0;
    for (const auto& p : paths) added += list.Add(p, vl::ConversionMode::kTextToSpeech) ? 1 : 0;
    return added;
  };
  auto one = std::async(std::launch::async, addAll);
  auto two = std::async(std::launch::async, addAll);
  EXPECT_EQ(one.get() + two.get(), 50);
  EXPECT_EQ(list.Count(), 50);
  // One reserved file per document. A thread that reserved a name and then lost the race has to
  // give it up, or the count would go above 50.
  size_t reserved = 0;
  for (const auto& e : fs::directory_iterator(vl::GetTempFolder())) {
    if (e.path().string().find("_vl") != std::string::npos) ++reserved;
  }
  EXPECT_EQ(reserved, 50u);
  list.Clear();
}

}  // namespace

namespace {

// One change to the list: a = Add file k (k 9 is a document), r = RemoveAt,
// p = RemoveByPath of the row's work path, c = Clear, u / x = Update the
// row as probed / unprobed, s = Update the row's source path to file k.
struct Step {
  char op;
  // Read by the operations on an existing row; a and c ignore it.
  int row;
  // Index into the test's file list; read by a and s alone.
  int file;
};

// Count and Get are separate calls, so no other thread may change the list meanwhile; a row that
// vanished in between would make value() throw.
std::vector<vl::FileItem> Rows(const vl::FileList& list) {
  std::vector<vl::FileItem> rows;
  for (int i = 0; i < list.Count(); ++i) rows.push_back(list.Get(i).value());
  return rows;
}

// The lowest matching row wins and -1 means no match, the same convention as IndexOf.
int FirstRow(const std::vector<vl::FileItem>& rows, const std::function<bool(const vl::FileItem&)>& match) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (match(rows[i])) return static_cast<int>(i);
  return -1;
}

// Every lookup the list answers from its index, against a scan of its rows.
void ExpectLookupsMatchScan(const vl::FileList& list, const std::vector<std::string>& keys, const std::string& where) {
  // One snapshot serves as the truth for all the keys below.
  const std::vector<vl::FileItem> rows = Rows(list);
  for (const std::string& key : keys) {
    // The same key is tried as a work path and as a source path, because the two can differ: a
    // document's own path is found as a source but gives -1 as a work path.
    const int work = FirstRow(rows, [&](const vl::FileItem& it) { return it.workPath == key; });
    const int source = FirstRow(rows, [&](const vl::FileItem& it) { return it.sourcePath == key; });
    EXPECT_EQ(list.IndexOf(key), work) << where << " " << key;
    std::optional<vl::FileItem> byPath = list.GetByPath(key);
    EXPECT_EQ(byPath.has_value(), work >= 0) << where << " " << key;
    std::optional<vl::FileItem> bySource = list.GetBySourcePath(key);
    // Fatal, so that a source of -1 is not turned into a huge index into rows below.
    ASSERT_EQ(bySource.has_value(), source >= 0) << where << " " << key;
    if (bySource) {
      // Two rows may share a source, so the work path is compared to show that the first of them
      // answered.
      EXPECT_EQ(bySource->workPath, rows[static_cast<size_t>(source)].workPath) << where << " " << key;
    }
  }
  // FirstUnprobed has to give the lowest unprobed row, also after an earlier row has been set back
  // to unprobed.
  const int unprobed = FirstRow(rows, [](const vl::FileItem& it) { return !it.probed; });
  std::optional<vl::FileItem> first = list.FirstUnprobed();
  ASSERT_EQ(first.has_value(), unprobed >= 0) << where;
  if (first) {
    EXPECT_EQ(first->workPath, rows[static_cast<size_t>(unprobed)].workPath) << where;
  }
}

}  // namespace

// Replays each script on a fresh list. Before a step the rows are copied into want, the same
// change is made to that copy by hand, and then rows and lookups are compared.
TEST_F(FileListTest, LookupsStayRightAcrossChanges) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In the removal script rows 0 1 2 3 4 become 1 2 3 4, then 1 3 4, then 1 3; row 7 is out of
  // range and changes nothing; two more removals at the front leave 3 and then an empty list.
  const Case cases[] = {
      {"adds", {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'a', 0, 1}, {'a', 0, 3}}},
      {"removals at front, middle and back",
       {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'a', 0, 3}, {'a', 0, 4}, {'r', 0, 0}, {'r', 1, 0}, {'r', 2, 0},
        {'r', 7, 0}, {'r', 0, 0}, {'r', 0, 0}}},
      {"removed by path and added again at the end",
       {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'p', 1, 0}, {'a', 0, 1}, {'p', 0, 0}, {'a', 0, 0}}},
      {"cleared and filled again", {{'a', 0, 0}, {'a', 0, 1}, {'c', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'c', 0, 0}}},
      {"a document among texts",
       {{'a', 0, 0}, {'a', 0, 9}, {'a', 0, 1}, {'a', 0, 9}, {'r', 0, 0}, {'p', 0, 0}, {'a', 0, 9}, {'a', 0, 0}}},
      {"probe walk with removals and a reprobe",
       {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'a', 0, 3}, {'u', 0, 0}, {'u', 1, 0}, {'u', 2, 0}, {'r', 1, 0},
        {'u', 2, 0}, {'x', 0, 0}, {'u', 0, 0}, {'r', 0, 0}, {'a', 0, 4}, {'u', 2, 0}, {'c', 0, 0}, {'a', 0, 0}}},
      {"a source shared by two items",
       {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'a', 0, 3}, {'s', 3, 0}, {'a', 0, 0}, {'a', 0, 3}, {'r', 0, 0},
        {'s', 0, 3}, {'s', 1, 0}, {'p', 1, 0}, {'a', 0, 0}, {'r', 0, 0}, {'a', 0, 3}}},
  };
  std::vector<std::string> files;
  // Indexes 0 to 8 are texts and the document follows at 9, the number the scripts use for it.
  for (int k = 0; k < 9; ++k) files.push_back(Make("t" + std::to_string(k) + ".txt", "abc"));
  files.push_back(Make("d.docx", "PK"));
  for (const auto& c : cases) {
    vl::FileList list;
    std::vector<std::string> keys = files;
    // A path that is not added in any script, so that misses are checked at each step too.
    keys.push_back(dir_.file("never.txt"));
    for (size_t n = 0; n < c.steps.size(); ++n) {
      const Step& s = c.steps[n];
      const std::string where = std::string(c.name) + " step " + std::to_string(n);
      std::vector<vl::FileItem> want = Rows(list);
      const size_t row = static_cast<size_t>(s.row);
      // False for row 7 in the removal script, where the list has to stay as it is.
      const bool inRange = row < want.size();
      const std::string& path = files[static_cast<size_t>(s.file)];
      if (s.op == 'a') {
        // A file is refused if a row has it as work path or as source. In the last script t3 takes
        // t0 as its source, so adding t0 is still refused after the row of t0 itself is gone.
        const bool fresh =
            FirstRow(want, [&](const vl::FileItem& it) { return it.workPath == path || it.sourcePath == path; }) < 0;
        EXPECT_EQ(list.Add(path, vl::ConversionMode::kTextToSpeech), fresh) << where;
        // A new row has to come last. Its contents are read back from the list, because Add makes
        // up the work path of a document.
        if (fresh) want.push_back(list.Get(list.Count() - 1).value());
      } else if (s.op == 'r') {
        list.RemoveAt(s.row);
        if (inRange) want.erase(want.begin() + s.row);
      } else if (s.op == 'p') {
        // want.at throws if a script names a row that does not exist, so a mistake in a script
        // does not pass unnoticed.
        list.RemoveByPath(want.at(row).workPath);
        want.erase(want.begin() + s.row);
      } else if (s.op == 'c') {
        list.Clear();
        want.clear();
      } else {
        // A reference into want: the edit changes the expected rows and is also what Update
        // receives.
        vl::FileItem& item = want.at(row);
        if (s.op == 's') item.sourcePath = path;
        if (s.op != 's') item.probed = s.op == 'u';
        EXPECT_TRUE(list.Update(item)) << where;
      }
      const std::vector<vl::FileItem> got = Rows(list);
      // Fatal, because the loop below indexes both vectors with the same counter.
      ASSERT_EQ(got.size(), want.size()) << where;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].workPath, want[i].workPath) << where << " row " << i;
        EXPECT_EQ(got[i].sourcePath, want[i].sourcePath) << where << " row " << i;
        // Work paths stay among the keys after their row is gone, so later steps also check that
        // removed items are no longer found.
        keys.push_back(got[i].workPath);
      }
      ExpectLookupsMatchScan(list, keys, where);
    }
  }
}
