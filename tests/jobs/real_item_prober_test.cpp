/*
 * Checks how vl::RealItemProber reads recordings and texts, on files made on the spot by ffmpeg,
 * the program's own AMR encoder, python-docx, build_3party or plain byte strings. Apart from the
 * list test, the tests turn a path and a conversion mode into a FileItem, pass it to ProbeAudio or
 * ProbeText, and read the result from the fields filled in on that item. The list test drives the
 * same prober through vl::FileList, where a probed item must be written back or removed by the
 * caller.
 */
#include "jobs/real_item_prober.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "audio/audio_converter.h"
#include "jobs/file_list.h"
#include "support/paths.h"
#include "support/strings.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so dir_ is never shared between tests and file
// names may repeat from one to another. A fatal failure in SetUp keeps the test body from running.
class RealItemProberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vl::EnsureDataFolders());
    ASSERT_TRUE(vltest::HaveTool("ffmpeg")) << "ffmpeg is installed by scripts/install-deps.sh";
  }
  // Makes a recording with ffmpeg from a sine source.
  std::string Record(const std::string& name, double seconds, const std::vector<std::string>& codec) {
    std::string path = dir_.file(name);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=" + std::to_string(seconds)};
    // ffmpeg applies options to the next file named, so the codec options must stand after the
    // input and before the output path.
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path);
    // EXPECT rather than ASSERT: the fatal macros need a function returning void, and this one
    // returns the path.
    EXPECT_EQ(vltest::RunTool(argv), 0) << name;
    return path;
  }
  vltest::TempDir dir_;
};

TEST_F(RealItemProberTest, RecordingsTable) {
  struct Case {
    std::string name;
    double seconds;
    std::vector<std::string> codec;
    int duration;
  };
  // Durations are whole seconds with the fraction dropped: 2.5 s gives 2 and 1.2 s gives 1. The
  // names also cover an upper-case extension, a space and a non-ASCII character.
  const Case cases[] = {
      {"tone.wav", 3.0, {"-ar", "16000", "-ac", "1"}, 3},
      {"tone.mp3", 2.5, {"-ar", "16000", "-c:a", "libmp3lame", "-b:a", "32k"}, 2},
      {"UPPER TONE.WAV", 1.2, {"-ar", "8000", "-ac", "2"}, 1},
      {"\xE4\xB8\xAD blip.wav", 0.4, {"-ar", "8000"}, 0},  // under a second: listed, 0 s
  };
  vl::RealItemProber prober;
  for (const auto& c : cases) {
    vl::FileItem item = vl::MakeFileItem(Record(c.name, c.seconds, c.codec), vl::ConversionMode::kSpeechToText);
    ASSERT_TRUE(prober.ProbeAudio(item)) << c.name;
    EXPECT_EQ(item.durationSeconds, c.duration) << c.name;
  }
}

// Debian's ffmpeg has no AMR-NB encoder; the program's own encoder makes
// the recording from a tone written as raw PCM.
TEST_F(RealItemProberTest, AmrRecording) {
  const std::string pcm = dir_.file("tone.pcm");
  std::string samples;
  for (int i = 0; i < 8000 * 2; ++i) {
    // A square wave: 20 samples high and 20 low make a period of 40, which is 200 Hz at 8000
    // samples a second.
    int16_t v = static_cast<int16_t>((i % 40 < 20) ? 8000 : -8000);
    // Low byte first, whatever the machine's own order: 8000 is 0x1F40 and is written as 40 1F.
    samples.push_back(static_cast<char>(v & 0xFF));
    samples.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  vltest::WriteFile(pcm, samples);
  vl::FileItem format = vl::BlankItem();
  // Raw PCM has no header, so the encoder learns the format from this item; 16000 samples at 8000
  // a second are the 2 seconds expected below.
  format.sampleRate = 8000;
  format.channels = 1;
  format.totalSamples = 8000 * 2;
  const std::string amr = dir_.file("tone.amr");
  ASSERT_TRUE(vl::AudioConverter().EncodeAmr(format, pcm, amr, 12, false));
  vl::FileItem item = vl::MakeFileItem(amr, vl::ConversionMode::kSpeechToText);
  ASSERT_TRUE(vl::RealItemProber().ProbeAudio(item));
  EXPECT_EQ(item.durationSeconds, 2);
}

TEST_F(RealItemProberTest, NonRecordingsAreRefused) {
  const std::string real = Record("real.wav", 1.0, {"-ar", "8000"});
  struct Case {
    const char* name;
    std::string bytes;  // empty: made by ffmpeg below
  };
  // The playlist names a genuine recording, so the probe would succeed if the entry were followed
  // instead of the file itself being judged.
  vltest::WriteFile(dir_.file("playlist.mp3"), "#EXTM3U\nfile://" + real + "\n" + real + "\n");
  vltest::WriteFile(dir_.file("empty.wav"), "");
  vltest::WriteFile(dir_.file("words.amr"), "just some words, not audio at all\n");
  // A real recording in a container the program does not read.
  Record("flac-inside.wav", 1.0, {"-f", "flac"});
  vl::RealItemProber prober;
  // missing.mp3 is never created, which covers a path with no file behind it.
  for (const char* name : {"playlist.mp3", "empty.wav", "words.amr", "flac-inside.wav", "missing.mp3"}) {
    vl::FileItem item = vl::MakeFileItem(dir_.file(name), vl::ConversionMode::kSpeechToText);
    EXPECT_FALSE(prober.ProbeAudio(item)) << name;
  }
}

TEST_F(RealItemProberTest, TextsTable) {
  std::string gbk;
  // The literal is split because a, b and c are hex digits: joined up, they would be read as part
  // of the \x87 escape.
  ASSERT_TRUE(vl::Utf82Gbk("\xE4\xB8\xAD\xE6\x96\x87" "abc", gbk));
  struct Case {
    const char* name;
    std::string bytes;
    vl::TextEncoding encoding;
    int64_t chars;
  };
  // Characters are counted, not bytes, and a leading mark is left out: the UTF-16 case has 12
  // bytes, 2 for the mark and 2 for each of 5 characters. Its length is given explicitly because
  // the text contains zero bytes. Pure ASCII is reported as kAnsi.
  const Case cases[] = {
      {"utf8.txt", "\xE4\xB8\xAD\xE6\x96\x87" "abc", vl::TextEncoding::kUtf8, 5},
      {"gbk.txt", gbk, vl::TextEncoding::kAnsi, 5},
      {"mark.txt", "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87" "abc", vl::TextEncoding::kUtf8Mark, 5},
      {"utf16.txt", std::string("\xFF\xFE\x2D\x4E\x87\x65" "a\0b\0c\0", 12), vl::TextEncoding::kUtf16, 5},
      {"ascii.txt", "hello", vl::TextEncoding::kAnsi, 5},
  };
  vl::RealItemProber prober;
  for (const auto& c : cases) {
    vltest::WriteFile(dir_.file(c.name), c.bytes);
    vl::FileItem item = vl::MakeFileItem(dir_.file(c.name), vl::ConversionMode::kTextToSpeech);
    prober.ProbeText(item);
    EXPECT_EQ(item.textEncoding, c.encoding) << c.name;
    EXPECT_EQ(item.charCount, c.chars) << c.name;
  }
}

TEST_F(RealItemProberTest, DocumentsGoThroughTheHelper) {
  if (!fs::exists(vltest::BinDir() + "/build_3party")) GTEST_SKIP() << "build_3party is not built";
  vl::RealItemProber prober;

  // Not a document at all: the helper fails, the item reads as unreadable.
  vltest::WriteFile(dir_.file("junk.docx"), "this is no zip archive");
  vl::FileItem junk = vl::MakeFileItem(dir_.file("junk.docx"), vl::ConversionMode::kTextToSpeech);
  prober.ProbeText(junk);
  EXPECT_EQ(junk.textEncoding, vl::TextEncoding::kUnreadable);
  EXPECT_EQ(junk.charCount, 0);
  // The helper's own reason travels with the item, after what failed.
  EXPECT_EQ(junk.readProblem.rfind("the Word document could not be converted to text: ", 0), 0u) << junk.readProblem;
  // The check above matches only the start of the message; the greater length shows that a reason
  // follows it.
  EXPECT_GT(junk.readProblem.size(), std::string("the Word document could not be converted to text: ").size());

  // A real document written by python-docx.
  // Debian's own python3 carries python-docx; another python3 may come first on PATH.
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c", "import docx"}), 0) << "python3-docx missing";
  const std::string path = dir_.file("real doc.docx");
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c",
                             "import docx,sys\nd=docx.Document()\nd.add_paragraph('hello world')\nd.save(sys.argv[1])",
                             path}),
            0);
  vl::FileItem item = vl::MakeFileItem(path, vl::ConversionMode::kTextToSpeech);
  prober.ProbeText(item);
  // After the probe, workPath leads to the converted text, not to the document.
  EXPECT_NE(vltest::ReadFile(item.workPath).find("hello world"), std::string::npos);
  EXPECT_NE(item.textEncoding, vl::TextEncoding::kUnreadable);
  // "hello world" has 11 characters; a lower bound leaves room for line ends added by the
  // conversion.
  EXPECT_GE(item.charCount, 11);
  EXPECT_EQ(item.readProblem, "");
}

TEST_F(RealItemProberTest, ListProbeEndToEnd) {
  vl::FileList list(std::make_unique<vl::RealItemProber>());
  const std::string wav = Record("flow.wav", 2.0, {"-ar", "16000"});
  vltest::WriteFile(dir_.file("fake.mp3"), "#EXTM3U\n" + wav + "\n");
  ASSERT_TRUE(list.Add(wav, vl::ConversionMode::kSpeechToText));
  ASSERT_TRUE(list.Add(dir_.file("fake.mp3"), vl::ConversionMode::kSpeechToText));
  // Two items need two rounds and a third that finds nothing. The limit keeps the test from
  // looping forever if an item stays unprobed.
  for (int guard = 0; guard < 10; ++guard) {
    std::optional<vl::FileItem> next = list.FirstUnprobed();
    if (!next) break;
    // The probe works on a copy, so its results reach the list only through Update.
    vl::FileItem item = *next;
    if (list.Probe(item)) {
      list.Update(item);
    } else {
      list.RemoveByPath(item.workPath);
    }
  }
  ASSERT_EQ(list.Count(), 1);
  vl::FileItem done = list.Get(0).value();
  EXPECT_EQ(done.workPath, wav);
  EXPECT_EQ(done.durationSeconds, 2);
  EXPECT_EQ(done.sizeText, vl::FormatFileSize(static_cast<int64_t>(fs::file_size(wav))));
  // Removing an item from the list must leave the user's file on disk.
  EXPECT_TRUE(fs::exists(dir_.file("fake.mp3")));
}

// The text copy of a Word document holds its words: it is private to the
// user, in a private folder, whatever the umask.
TEST_F(RealItemProberTest, ADocumentsTextCopyIsPrivate) {
  const std::string txt = dir_.file("words.txt");
  vltest::WriteFile(txt, "private words");
  const std::string docx = dir_.file("words.docx");
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/build_3party", txt, docx}), 0);
  // With this umask, files are commonly created as 0644 and folders as 0755, so private modes
  // cannot come from the umask. It applies to the whole process, hence the restore before any
  // assertion can leave the test.
  const mode_t old = umask(022);
  vl::FileItem item = vl::MakeFileItem(docx, vl::ConversionMode::kTextToSpeech);
  vl::RealItemProber prober;
  prober.ProbeText(item);
  umask(old);
  // Fatal, because the code below checks the mode of workPath and then deletes it, which must not
  // happen to the document itself.
  ASSERT_NE(item.workPath, docx);
  // "private words" is 13 characters; the converted copy holds one more.
  EXPECT_EQ(item.charCount, 14);
  struct stat file {}, folder {};
  ASSERT_EQ(stat(item.workPath.c_str(), &file), 0);
  ASSERT_EQ(stat(vl::FolderOf(item.workPath).c_str(), &folder), 0);
  // The file's mode must match exactly, while for the folder only the group and other bits are
  // tested.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0077, 0u) << "the folder of intermediates is the user's alone";
  unlink(item.workPath.c_str());
}

}  // namespace
