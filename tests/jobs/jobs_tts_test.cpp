// Text to speech end to end through the dispatcher, the real list, the
// text readers, the audio layer and the speech client, against a scripted
// service that answers with real MP3 audio.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/strings.h"
#include "tests/common/test_support.h"
#include "tests/jobs/jobs_fixture.h"

namespace {

using namespace std::chrono_literals;
using vltest::FilesIn;
using vltest::JobsHarness;
using vltest::ProbeStream;
using vltest::ScriptedService;
using vltest::SinkEvent;
using vltest::TempDir;
using vltest::WriteFile;

// A zero or negative count gives an empty string, since the loop body is then not entered.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Joins without a separator, so comparing the result with the source text shows at once whether
// the cuts between requests lost, repeated or reordered a byte.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// A service answering with audio and a harness of their own, for one row
// of a table: the row sees only its own requests and its own list.
struct OwnRun {
  // Both members are already constructed when this body runs. Because service is declared before
  // harness, it is also destroyed after it, so the harness can still reach its service while it
  // shuts down.
  OwnRun() { service.AnswerSynthesisWithAudio(); }
  ScriptedService service;
  JobsHarness harness;
};

class TtsJobTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed. Emptying the temporary folder first is what lets a
  // later TempFiles().empty() check speak for this test alone, whatever earlier tests left there.
  void SetUp() override {
    vl::DeleteFilesInFolder(vl::GetTempFolder());  // one data folder serves the whole test program
    service.AnswerSynthesisWithAudio();
  }
  // Writes the bytes as given into the source folder and returns the path, ready for AddAndProbe.
  // Bytes with embedded NULs must come in as a std::string built with an explicit length, or the
  // text ends at the first NUL.
  std::string Text(const std::string& name, const std::string& bytes) {
    const std::string path = src.file(name);
    WriteFile(path, bytes);
    return path;
  }
  std::vector<std::string> TempFiles() { return FilesIn(vl::GetTempFolder()); }

  // Declaration order matters: members are destroyed in reverse, so jobs goes first, while the
  // folders it reads and writes and the service it talks to still exist.
  ScriptedService service;
  TempDir src, out;
  JobsHarness jobs;
};

// The text has no punctuation or space where a cut could prefer to fall, so the plain 200-byte
// limit decides: 450 bytes become 200, 200 and 50.
TEST_F(TtsJobTest, A450ByteTextIsSentAsThreeSegmentsWithProgress) {
  const std::string text = Repeat("abcdefghij", 45);
  ASSERT_EQ(jobs.AddAndProbe({Text("a.txt", text)}, vl::ConversionMode::kTextToSpeech).succeeded, 1);
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kMp3, out.path());
  EXPECT_EQ(done.succeeded, 1);

  const auto texts = service.SynthesisTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].size(), 200u);
  EXPECT_EQ(texts[1].size(), 200u);
  EXPECT_EQ(texts[2].size(), 50u);
  EXPECT_EQ(Joined(texts), text);

  std::vector<int> firstStage;
  // Synthesis fills the first half of the bar, so values up to 50 belong to it: 200/450 of 50 is
  // 22.2, reported as 22, and 400/450 of 50 is 44.4, reported as 44. The exact comparison below
  // also fails if 50 is reported twice.
  for (const SinkEvent& e : jobs.sink.Events(vl::MSG_ITEM_PROGRESS))
    if (e.b <= 50) firstStage.push_back(e.b);
  EXPECT_EQ(firstStage, (std::vector<int>{22, 44, 50})) << "200/450, 400/450, 450/450 of the first half";
  EXPECT_EQ(ProbeStream(out.file("a.mp3"), "codec_name"), "mp3");
}

TEST_F(TtsJobTest, EveryEncodingReachesTheServiceAsUtf8WithoutMark) {
  const std::string utf8 = "你好，世界。Hello.";
  const std::string gbk = "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA1\xA3Hello.";
  // The explicit lengths keep the NUL bytes: built from a plain literal, the ASCII half would end
  // after the H. Six Chinese characters and six ASCII ones take 12 bytes each, behind the two-byte
  // mark.
  const std::string utf16le = std::string("\xFF\xFE", 2) +
                              std::string("\x60\x4F\x7D\x59\x0C\xFF\x16\x4E\x4C\x75\x02\x30", 12) +
                              std::string("H\0e\0l\0l\0o\0.\0", 12);
  std::string utf16be = std::string("\xFE\xFF", 2);
  // Swaps the two bytes of each unit, so 60 4F becomes 4F 60. It starts at 2 because the
  // big-endian mark is already in place, and i + 1 stays in range because the little-endian text
  // has an even length of 26 bytes.
  for (size_t i = 2; i < utf16le.size(); i += 2) {
    utf16be += utf16le[i + 1];
    utf16be += utf16le[i];
  }
  // The encoding is the one probing must record on the list item. Both UTF-16 byte orders map to
  // the same value, so only the text sent later shows that the order was respected.
  struct Case {
    const char* name;
    std::string bytes;
    vl::TextEncoding encoding;
  } cases[] = {
      {"gbk.txt", gbk, vl::TextEncoding::kAnsi},
      {"utf8.txt", utf8, vl::TextEncoding::kUtf8},
      {"mark.txt", "\xEF\xBB\xBF" + utf8, vl::TextEncoding::kUtf8Mark},
      {"le.txt", utf16le, vl::TextEncoding::kUtf16},
      {"be.txt", utf16be, vl::TextEncoding::kUtf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a fresh service for the row, SynthesisTexts holds this file's segments alone and can be
    // joined and compared whole.
    OwnRun run;
    ASSERT_EQ(run.harness.AddAndProbe({Text(c.name, c.bytes)}, vl::ConversionMode::kTextToSpeech).succeeded, 1);
    EXPECT_EQ(run.harness.list.Get(0)->textEncoding, c.encoding);
    EXPECT_EQ(run.harness.ConvertList(vl::FormatCode::kWav, out.path()).succeeded, 1);
    const std::string sent = Joined(run.service.SynthesisTexts());
    EXPECT_EQ(sent, utf8);
    EXPECT_EQ(sent.find("\xEF\xBB\xBF"), std::string::npos) << "no byte-order mark is ever sent";
  }
}

// 150 double-byte characters: a cut at byte 200 or 201 would split one.
TEST_F(TtsJobTest, SegmentsNeverSplitACharacter) {
  std::string gbk, utf8;
  for (int i = 0; i < 150; ++i) {
    gbk += (i % 2) ? "\xCA\xC0" : "\xBD\xE7";  // 世 / 界
    utf8 += (i % 2) ? "世" : "界";
  }
  // In the plain text byte 200 falls between two characters. With the leading letter, 99
  // characters end at byte 199 and the hundredth covers the two bytes after it, so a cut after 200
  // bytes would halve it and the segment has to stop at 199.
  const std::string odd = "a" + gbk;  // shifts every boundary by one byte
  for (const std::string& bytes : {gbk, odd}) {
    OwnRun run;
    ASSERT_EQ(run.harness.AddAndProbe({Text("gbk.txt", bytes)}, vl::ConversionMode::kTextToSpeech).succeeded, 1);
    ASSERT_EQ(run.harness.list.Get(0)->textEncoding, vl::TextEncoding::kAnsi);
    ASSERT_EQ(run.harness.ConvertList(vl::FormatCode::kWav, out.path()).succeeded, 1);
    const auto texts = run.service.SynthesisTexts();
    // The sources are 300 and 301 bytes long, more than one segment may hold. Without a second
    // request no cut would have been made and the loop below would prove nothing.
    ASSERT_GE(texts.size(), 2u);
    for (const std::string& t : texts) {
      EXPECT_TRUE(vl::IsValidUtf8(t.data(), t.size())) << "every request is whole characters";
      // The limit counts source bytes while the request is UTF-8: 200 bytes are 100 two-byte
      // characters, which grow to 300 bytes at three bytes each. In the odd text, one letter and
      // 99 characters give 298.
      EXPECT_LE(t.size(), 300u) << "at most 200 bytes of the source, 100 characters";
    }
    EXPECT_EQ(Joined(texts), bytes == gbk ? utf8 : "a" + utf8);
    // Both rounds use the name gbk.txt, so the first round's output would otherwise still occupy
    // the name the second one wants.
    vl::DeleteFilesInFolder(out.path());
  }
}

// The closing line break is kept too, as a single \n; the text is not trimmed at its end.
TEST_F(TtsJobTest, CrLfLinesReadAsSingleLineBreaks) {
  ASSERT_EQ(
      jobs.AddAndProbe({Text("lines.txt", "line one\r\nline two\r\n")}, vl::ConversionMode::kTextToSpeech).succeeded,
      1);
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kMp3, out.path()).succeeded, 1);
  EXPECT_EQ(Joined(service.SynthesisTexts()), "line one\nline two\n");
}

TEST_F(TtsJobTest, EachAudioFormatIsWrittenAndTheTemporaryFolderLeftEmpty) {
  struct Case {
    vl::FormatCode kind;
    const char* file;
    const char* codec;
    const char* rate;
  } cases[] = {{vl::FormatCode::kMp3, "t.mp3", "mp3", "16000"},
               {vl::FormatCode::kWav, "t.wav", "pcm_s16le", "16000"},
               {vl::FormatCode::kAmr, "t.amr", "amr_nb", "8000"}};
  // Twenty times 26 bytes is 520, so the audio has to be put together from at least three
  // segments. The one list item then serves all three formats, which also shows that a converted
  // row can be converted again.
  ASSERT_EQ(
      jobs.AddAndProbe({Text("t.txt", Repeat("Speech, in many segments. ", 20))}, vl::ConversionMode::kTextToSpeech)
          .succeeded,
      1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(jobs.ConvertList(c.kind, out.path()).succeeded, 1);
    EXPECT_EQ(ProbeStream(out.file(c.file), "codec_name"), c.codec);
    // The service's audio has 16000 samples a second, which MP3 and WAV keep. AMR narrowband is
    // defined at 8000, so that row also covers resampling.
    EXPECT_EQ(ProbeStream(out.file(c.file), "sample_rate"), c.rate);
    EXPECT_EQ(ProbeStream(out.file(c.file), "channels"), "1");
    // Checked after each format, so the trace names the one that left a file. The condition in the
    // message keeps [0] off an empty vector.
    EXPECT_TRUE(TempFiles().empty()) << "left behind: " << (TempFiles().empty() ? "" : TempFiles()[0]);
  }
}

TEST_F(TtsJobTest, ConvertingAgainNeverOverwrites) {
  ASSERT_EQ(jobs.AddAndProbe({Text("a.txt", "Once more.")}, vl::ConversionMode::kTextToSpeech).succeeded, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kMp3, out.path()).succeeded, 1);
  // The expected order is that of the names, not of the runs: '(' sorts before '.', which puts
  // a_convert(0).mp3 ahead of a_convert.mp3.
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.mp3", "a_convert(0).mp3", "a_convert.mp3"}));
  // Next to the source, after the list has been converted before.
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kMp3, "").succeeded, 1);
  EXPECT_EQ(ProbeStream(src.file("a.mp3"), "codec_name"), "mp3");
}

TEST_F(TtsJobTest, AnEmptyTextFailsWithoutRequestOrOutput) {
  // Adding and probing accept both files; emptiness is found only when they are converted. Text
  // made of nothing but spaces and line breaks counts as empty as well.
  ASSERT_EQ(jobs.AddAndProbe({Text("empty.txt", ""), Text("blank.txt", "  \n\n  ")}, vl::ConversionMode::kTextToSpeech)
                .succeeded,
            2);
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kMp3, out.path());
  EXPECT_EQ(done.failed, 2);
  for (const vl::ItemOutcome& o : jobs.ItemOutcomes()) {
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, "the text is empty");
    EXPECT_TRUE(o.outputPath.empty());
  }
  EXPECT_TRUE(service.SynthesisTexts().empty());
  EXPECT_TRUE(FilesIn(out.path()).empty()) << "the reserved output is deleted";
}

// Three files, the middle one refused by the service on its first segment:
// one notice, no further segment of that file, the next file starts fresh,
// and the messages arrive in row order with the outcome at the end.
TEST_F(TtsJobTest, MessagesForThreeFilesWithOneFailing) {
  // 300 bytes make segments of 200 and 100, so there is a second one that could wrongly be sent
  // after the first is refused.
  const std::string twoSegments = Repeat("abcdefghij", 30);
  ASSERT_EQ(jobs.AddAndProbe({Text("a.txt", "First file."), Text("b.txt", twoSegments), Text("c.txt", "Third file.")},
                             vl::ConversionMode::kTextToSpeech)
                .succeeded,
            3);
  // Queued replies are used in request order: the audio answers a.txt and the error answers the
  // first segment of b.txt. By the time c.txt asks, the queue is used up and the audio answer set
  // in SetUp applies again.
  service.PushAudio();
  service.PushJson(vl::ServiceEndpoint::kSynthesis, "{\"err_no\":501,\"err_msg\":\"bad params\"}");
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kMp3, out.path());

  EXPECT_EQ(done.succeeded, 2);
  EXPECT_EQ(done.failed, 1);
  // One request for a.txt, the refused one for b.txt and one for c.txt.
  EXPECT_EQ(service.SynthesisTexts().size(), 3u) << "b.txt's second segment is never sent";
  EXPECT_EQ(jobs.prompter.FirstLines(), std::vector<std::string>{"云端服务出错，未能完成转换，"});

  // Per row: its progress rises in even steps and comes before its own
  // completion; completions come in row order; the command's last.
  const auto events = jobs.sink.Events();
  // Counts the completions seen so far and is therefore also the index of the row expected to
  // complete next.
  int row = 0;
  // Starting at -1 lets a first report of 0 pass the comparison below, which accepts repeated
  // values but no step back.
  int lastPercent[3] = {-1, -1, -1};
  bool sawCommandDone = false;
  for (const SinkEvent& e : events) {
    ASSERT_FALSE(sawCommandDone) << "nothing follows the completion";
    if (e.message == vl::MSG_ITEM_PROGRESS) {
      ASSERT_GE(e.a, row) << "no progress for a row already reported done";
      ASSERT_LT(e.a, 3);
      EXPECT_EQ(e.b % 2, 0);
      EXPECT_GE(e.b, lastPercent[e.a]);
      lastPercent[e.a] = e.b;
    } else if (e.message == vl::MSG_ITEM_DONE) {
      EXPECT_EQ(e.a, row);
      EXPECT_EQ(e.item.ok, row != 1) << row;
      EXPECT_EQ(e.item.outputPath.empty(), row == 1);
      ++row;
    } else if (e.message == vl::MSG_COMMAND_DONE && e.b == vl::CodeValue(vl::CommandCode::kConvertList)) {
      // The command itself reports 0 although one row failed: a refused file counts in the row's
      // outcome, not as a failure of the command.
      EXPECT_EQ(e.a, 0);
      sawCommandDone = true;
    }
  }
  // Row 1 is left out on purpose, since it fails on its first segment and has no reason to reach
  // 100.
  EXPECT_EQ(lastPercent[0], 100);
  EXPECT_EQ(lastPercent[2], 100);
  EXPECT_EQ(row, 3);
  EXPECT_TRUE(sawCommandDone);
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"a.mp3", "c.mp3"}));
}

TEST_F(TtsJobTest, PreviewSynthesisesTheFirst25Characters) {
  // The eleven characters repeated four times give 44. Each takes three bytes in UTF-8, so cutting
  // at 40 * 3 bytes leaves exactly 40 whole characters.
  const std::string forty = Repeat("春眠不觉晓处处闻啼鸟夜", 4).substr(0, 40 * 3);
  const std::string ten = forty.substr(0, 10 * 3);
  struct Case {
    const char* name;
    std::string bytes;
    // The limit counts characters, not bytes. Three characters and 22 more make 25 in the comma
    // row. "Hi. " is 4, four times "word " is 20, and the "w" is the 25th, so a preview may end
    // inside a word. In the marked row the byte-order mark does not use up one of the 25.
    std::string expected;
  } cases[] = {{"forty.txt", forty, forty.substr(0, 25 * 3)},
               {"ten.txt", ten, ten},
               // Punctuation early in the text does not shorten the preview:
               // the text is cut to 25 characters, not its first segment.
               {"early_comma.txt", "你好，" + Repeat("春", 100), "你好，" + Repeat("春", 22)},
               {"short_first_sentence.txt", "Hi. " + Repeat("word ", 40), "Hi. " + Repeat("word ", 4) + "w"},
               {"marked.txt", "\xEF\xBB\xBF" + forty, forty.substr(0, 25 * 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnRun run;
    ASSERT_EQ(run.harness.AddAndProbe({Text(c.name, c.bytes)}, vl::ConversionMode::kTextToSpeech).succeeded, 1);
    EXPECT_EQ(run.harness.Preview(0).succeeded, 1);
    // Comparing the whole list also demands that a preview makes exactly one request.
    ASSERT_EQ(run.service.SynthesisTexts(), std::vector<std::string>{c.expected});
    const vl::FileItem item = run.harness.list.Get(0).value();
    EXPECT_EQ(ProbeStream(item.previewPath, "codec_name"), "pcm_s16le");
    // The sink keeps the messages of earlier commands as well, so the last completion is the one
    // to look at after the preview.
    const auto done = run.harness.sink.Events(vl::MSG_COMMAND_DONE);
    EXPECT_EQ(done.back().a, 0);
    EXPECT_EQ(done.back().b, vl::CodeValue(vl::CommandCode::kPreviewItem));
    EXPECT_TRUE(run.harness.sink.Events(vl::MSG_ITEM_PROGRESS).empty()) << "a preview reports no progress";
  }
}

// A file that holds no text fails with that reason before any request
// (and so without a network notice); its reserved output is deleted.
TEST_F(TtsJobTest, FilesWithoutReadableTextFailWithTheirReason) {
  // A fixed seed gives the same noise on every run. The multiplication wraps, which is well
  // defined for unsigned values, and the top byte is taken because the low bits of such a
  // generator repeat after short periods.
  std::string noise(4096, '\0');
  uint32_t state = 7;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"noise.txt", noise, "the file holds no readable text"},
      {"program.txt", vltest::ReadFile("/bin/true"), "the file holds no readable text"},
      {"nuls.txt", std::string(100, '\0'), "the file holds no readable text"},
      {"utf16_no_mark.txt", std::string("H\0e\0l\0l\0o\0 \0t\0h\0e\0r\0e\0.\0", 24),
       "the file looks like UTF-16 text without a byte-order mark; save it as UTF-8 or as UTF-16 with a mark"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(Text(c.name, c.bytes));
  // Probing accepts all four files; the reasons come from the conversion, which is why they are
  // read from the item outcomes.
  ASSERT_EQ(jobs.AddAndProbe(paths, vl::ConversionMode::kTextToSpeech).succeeded, 4);
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kMp3, out.path());
  EXPECT_EQ(done.failed, 4);
  const auto outcomes = jobs.ItemOutcomes();
  ASSERT_EQ(outcomes.size(), 4u);
  // Rows were added in table order and the outcomes arrive in row order, so one index serves both.
  // The size check above keeps it in range.
  for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i].error, cases[i].error) << cases[i].name;
  EXPECT_TRUE(service.SynthesisTexts().empty());
  EXPECT_TRUE(jobs.prompter.Shown().empty()) << "no network notice";
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

// Control characters go; the words after them are still spoken. Words of a
// text without punctuation are never cut between two requests. Chinese
// UTF-8 far into a long ASCII text still makes the file UTF-8.
TEST_F(TtsJobTest, RequestTextsKeepEveryWord) {
  // 28 words of 7 bytes are 196 and a 29th would make 203, over the limit of 200. The cut
  // therefore falls back to the space after the 28th word, and 12 words are left for the second
  // request.
  const std::string words = Repeat("abcdef ", 40);
  // An encoding check that looked at less than the first 70000 bytes would see only ASCII here.
  const std::string lateChinese = std::string(70000, ' ') + "你好。";
  // The length of 14 takes in the literal's own closing NUL, so the file holds two NULs and an
  // escape character. A few control characters do not make a file unreadable, unlike one made up
  // of NULs.
  ASSERT_EQ(jobs.AddAndProbe({Text("nul.txt", std::string("Hello\0world.\x1B", 14)), Text("words.txt", words),
                              Text("late.txt", lateChinese)},
                             vl::ConversionMode::kTextToSpeech)
                .succeeded,
            3);
  EXPECT_EQ(jobs.list.Get(2)->textEncoding, vl::TextEncoding::kUtf8) << "UTF-8";
  EXPECT_EQ(jobs.ConvertList(vl::FormatCode::kMp3, out.path()).succeeded, 3);
  const auto texts = service.SynthesisTexts();
  // One request for nul.txt, two for words.txt and one for late.txt: the 70000 spaces cause no
  // request of their own.
  ASSERT_EQ(texts.size(), 4u);
  // The NUL is dropped without putting a space in its place, so the two words run together.
  EXPECT_EQ(texts[0], "Helloworld.");
  EXPECT_EQ(texts[1], Repeat("abcdef ", 28));
  EXPECT_EQ(texts[2], Repeat("abcdef ", 12));
  EXPECT_EQ(texts[3], "你好。");
}

TEST_F(TtsJobTest, TypedTextNamesAndTheDecodersRate) {
  ScriptedService wide;
  // A rate other than the usual 16000 makes a fixed value visible: if the decoded samples were
  // labelled with one, the output would not report 24000.
  wide.AnswerSynthesisWithAudio(24000);
  JobsHarness harness;
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(harness.ConvertTyped("你好，世界。", vl::FormatCode::kMp3, false, out.path()).succeeded, 1);
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"vlconverter.mp3", "vlconverter_convert.mp3"}));
  // After two runs the path names the latest output, the one that had to take the _convert name.
  EXPECT_EQ(harness.dispatcher()->GetTextOutputPath(), out.file("vlconverter_convert.mp3"));
  EXPECT_EQ(ProbeStream(out.file("vlconverter.mp3"), "sample_rate"), "24000")
      << "the PCM is described with the rate the decoder found";
  EXPECT_EQ(wide.SynthesisTexts().back(), "你好，世界。");
  // The field now names the last file; the next one still goes beside it.
  EXPECT_EQ(harness.ConvertTyped("再来一次。", vl::FormatCode::kWav, false, harness.dispatcher()->GetTextOutputPath())
                .succeeded,
            1);
  EXPECT_EQ(ProbeStream(out.file("vlconverter.wav"), "codec_name"), "pcm_s16le");

  // With the preview flag set, both the MP3 format and the output folder are passed over: the
  // result is a WAV in the temporary folder, and the text output path moves to it.
  EXPECT_EQ(harness.ConvertTyped("Preview me.", vl::FormatCode::kMp3, true, out.path()).succeeded, 1);
  EXPECT_EQ(harness.dispatcher()->GetTextOutputPath(), vl::GetTempFolder() + "vlconverter.wav");
  EXPECT_EQ(ProbeStream(vl::GetTempFolder() + "vlconverter.wav", "codec_name"), "pcm_s16le");
}

// The text makes dozens of segments of a tenth of a second each; the stop
// comes after the first and ends the item at the segment in flight.
TEST_F(TtsJobTest, StopDuringALongItemEndsItAndLeavesNothing) {
  vl::ServiceReply slow;
  slow.contentType = "audio/mp3";
  slow.body = vltest::ToneMp3(16000);
  // The delay leaves time to stop in the middle. The text is 400 times 29 bytes, 11600 in all, so
  // at 200 bytes a segment there are at least 58 requests and nearly six seconds of waiting.
  slow.delayMs = 100;
  service.backend().SetDefault(vl::ServiceEndpoint::kSynthesis, slow);
  ASSERT_EQ(jobs.AddAndProbe({Text("long.txt", Repeat("A sentence of the long text. ", 400))},
                             vl::ConversionMode::kTextToSpeech)
                .succeeded,
            1);
  jobs.StartConvertList(vl::FormatCode::kMp3, out.path());
  // Waits up to about two seconds, 200 times 10 ms, for the first progress report. Stopping before
  // it could catch the item before a segment was done and test something else.
  for (int i = 0; i < 200 && jobs.sink.Events(vl::MSG_ITEM_PROGRESS).empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(jobs.sink.Events(vl::MSG_ITEM_PROGRESS).empty());

  // Read before the stop is requested, so that the difference later covers what went out from that
  // moment on.
  const size_t sentBeforeStop = service.SynthesisTexts().size();
  // Only a hang fails these; how soon the stop lands is for the benchmarks.
  ASSERT_TRUE(jobs.StopList(60s)) << "hung: the stop did not end the item";
  // The outcomes and both folders may be examined only once the worker is idle; before that, the
  // clean-up could still be running.
  ASSERT_TRUE(jobs.dispatcher()->WaitUntilIdle(60s)) << "hung";

  const auto outcomes = jobs.ItemOutcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].ok);
  EXPECT_NE(outcomes[0].error.find("stopped"), std::string::npos) << outcomes[0].error;
  EXPECT_TRUE(FilesIn(out.path()).empty()) << "no half-written output";
  EXPECT_TRUE(TempFiles().empty()) << "no intermediate file left: " << (TempFiles().empty() ? "" : TempFiles()[0]);
  // At most the segment in flight when the stop came (and one sent while
  // the stop was being asked for) follows it.
  EXPECT_LE(service.SynthesisTexts().size(), sentBeforeStop + 2) << "segments went out after the stop";
  // Sending the whole text would take at least 58 requests, so fewer than 40 shows that the rest
  // was dropped.
  EXPECT_LT(service.SynthesisTexts().size(), 40u) << "the rest of the text is never sent";
}

// The row is valid and probes well as speech to text, so the failure comes from the preview
// request itself. It must leave previewPath empty and contact no service.
TEST_F(TtsJobTest, OnlyTextsHaveAPreview) {
  const std::string wav = src.file("voice.wav");
  vltest::MakeToneWav(wav, 1);
  ASSERT_EQ(jobs.AddAndProbe({wav}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  EXPECT_EQ(jobs.Preview(0).failed, 1);
  ASSERT_EQ(jobs.ItemOutcomes().size(), 1u) << "a failed preview reports its row";
  EXPECT_TRUE(service.SynthesisTexts().empty());
  EXPECT_TRUE(jobs.list.Get(0)->previewPath.empty());
}

TEST_F(TtsJobTest, WordDocumentsAreReadThroughTheHelper) {
  const std::string docx = src.file("words.docx");
  // Generates a real document with python-docx. Asserting the exit code makes a missing tool show
  // up here and not as a puzzling conversion error.
  ASSERT_EQ(vltest::RunTool({"/usr/bin/python3", "-c",
                             "import docx,sys\nd=docx.Document()\nd.add_paragraph('From a docx file.')\nd.save(sys.argv[1])",
                             docx}),
            0);
  const std::string plain = Text("plain.txt", "From a doc file.");
  const std::string doc = src.file("words.doc");
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/build_3party", plain, doc}), 0);
  // PK\x03\x04 is the signature that starts a ZIP archive, and a docx is one. The file thus begins
  // like a document and passes probing, but fails when it is converted.
  const std::string broken = Text("broken.docx", "PK\x03\x04 but nothing of a real document follows");

  ASSERT_EQ(jobs.AddAndProbe({docx, doc, broken}, vl::ConversionMode::kTextToSpeech).succeeded, 3);
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kMp3, out.path());
  EXPECT_EQ(done.succeeded, 2);
  const auto outcomes = jobs.ItemOutcomes();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[2].error, "the Word document could not be converted to text: not a Word document or damaged");
  const auto texts = service.SynthesisTexts();
  ASSERT_EQ(texts.size(), 2u) << "nothing is sent for the broken document";
  // Searches for the sentence instead of comparing the whole request, so line breaks or other text
  // around it do not matter.
  EXPECT_NE(texts[0].find("From a docx file."), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("From a doc file."), std::string::npos) << texts[1];
  // words.docx and words.doc share the stem words, so the second output takes the _convert name.
  // Nothing remains for broken.docx.
  EXPECT_EQ(FilesIn(out.path()), (std::vector<std::string>{"words.mp3", "words_convert.mp3"}));
}

}  // namespace
