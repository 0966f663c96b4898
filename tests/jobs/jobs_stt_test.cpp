// Speech to text end to end through the dispatcher, the real list, the
// audio layer and the speech client, against a scripted recognition
// service; and once through the local engine's recognizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <sstream>
#include <vector>

#include "audio/audio_converter.h"
#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/recognizer_pool.h"
#include "jobs/progress_forwarder.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/jobs/jobs_fixture.h"

namespace {

using namespace std::chrono_literals;
using vl::ServiceEndpoint;
using vltest::FilesIn;
using vltest::JobsHarness;
using vltest::MakeToneWav;
using vltest::MustRun;
using vltest::ReadFile;
using vltest::ScriptedService;
using vltest::TempDir;

class SttJobTest : public ::testing::Test {
 protected:
  void SetUp() override { vl::DeleteFilesInFolder(vl::GetTempFolder()); }
  std::string Tone(const std::string& name, double seconds, int rate = 16000, int channels = 1) {
    const std::string path = src.file(name);
    MakeToneWav(path, seconds, rate, channels);
    return path;
  }
  TempDir src, out;
};

TEST_F(SttJobTest, ChunkSizesFollowTheDuration) {
  struct Case {
    double seconds;
    int rate, channels;
    std::vector<int> lengths;
  } cases[] = {
      {20, 16000, 1, {640000}},
      {25, 16000, 1, {800000}},
      {26, 16000, 1, {320000, 320000, 192000}},
      {30, 16000, 1, {320000, 320000, 320000}},
      {30, 44100, 2, {320000, 320000, 320000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate));
    ScriptedService service;
    JobsHarness jobs;
    ASSERT_EQ(
        jobs.AddAndProbe({Tone("rec.wav", c.seconds, c.rate, c.channels)}, vl::ConversionMode::kSpeechToText).succeeded,
        1);
    ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).succeeded, 1);
    EXPECT_EQ(service.RecognitionLengths(), c.lengths);
    EXPECT_EQ(jobs.Sleeps(), std::vector<int>(c.lengths.size(), 1000)) << "the cloud's pause before each request";
    std::string expected = "scripted";
    for (size_t i = 1; i < c.lengths.size(); ++i) expected += " scripted";
    EXPECT_EQ(ReadFile(out.file("rec.txt")), expected);
    EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
    vl::DeleteFilesInFolder(out.path());
  }
}

// The service's answers to a one-chunk recording, and what the job makes
// of them.
TEST_F(SttJobTest, ErrorNumbersWithTheirNoticesAndRetries) {
  enum Step { kText, kCut, k3301, k3302, k3303, k3307, k3300, kText3301AsString };
  // The pause before the first request, then the waits before each retry.
  auto Backoff = [](int retries) {
    std::vector<int> sleeps{1000};
    const int waits[] = {1, 4, 15};
    for (int r = 0; r < retries; ++r) sleeps.insert(sleeps.end(), waits[r], 1000);
    return sleeps;
  };
  struct Case {
    const char* name;
    std::vector<Step> replies;
    bool ok;
    const char* notice;  // first line, "" = none
    size_t requests;
    std::vector<int> sleeps;
    size_t tokens;
  } cases[] = {
      {"success", {kText}, true, "", 1, {1000}, 1},
      {"3307 then success", {k3307, kText}, true, "", 2, {1000, 1000}, 1},
      {"3303 twice", {k3303, k3303}, false, "云端服务出错，未能完成转换，", 2, {1000, 1000}, 1},
      {"3302 renews the client", {k3302, kText}, true, "", 2, {1000, 1000}, 2},
      {"3301 poor audio", {k3301}, false, "当前音频文件质量过差，", 1, {1000}, 1},
      {"3300 not convertible", {k3300}, false, "当前音频文件无法转换，", 1, {1000}, 1},
      {"cut then success", {kCut, kText}, true, "", 2, {1000, 1000}, 1},
      // A dropped connection gets bounded retries after 1 s, 4 s and 15 s
      // (waited in slices of at most a second, so a stop is never held up).
      {"cut three times, then it heals", {kCut, kCut, kCut, kText}, true, "", 4, Backoff(3), 1},
      {"cut four times", {kCut, kCut, kCut, kCut}, false, "当前网络不稳定，", 4, Backoff(3), 1},
      {"3303 then a cut", {k3303, kCut}, false, "当前网络不稳定，", 2, {1000, 1000}, 1},
      {"err_no as a decimal string", {kText3301AsString}, false, "当前音频文件质量过差，", 1, {1000}, 1},
  };
  const std::string recording = Tone("one.wav", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedService service;
    for (Step s : c.replies) {
      if (s == kText) service.PushRecognized("你好");
      if (s == kCut) service.PushCut(ServiceEndpoint::kRecognition);
      if (s == k3301) service.PushRecognitionError(3301);
      if (s == k3302) service.PushRecognitionError(3302);
      if (s == k3303) service.PushRecognitionError(3303);
      if (s == k3307) service.PushRecognitionError(3307);
      if (s == k3300) service.PushRecognitionError(3300);
      if (s == kText3301AsString)
        service.PushJson(ServiceEndpoint::kRecognition, R"({"err_no":"3301","err_msg":"poor"})");
    }
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({recording}, vl::ConversionMode::kSpeechToText).succeeded, 1);
    const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kTxt, out.path());
    EXPECT_EQ(done.succeeded, c.ok ? 1 : 0);
    std::vector<std::string> notices;
    if (*c.notice) notices.push_back(c.notice);
    EXPECT_EQ(jobs.prompter.FirstLines(), notices) << "one notice per failed item, none otherwise";
    EXPECT_EQ(service.RecognitionLengths().size(), c.requests);
    EXPECT_EQ(jobs.Sleeps(), c.sleeps);
    EXPECT_EQ(service.TokenRequests(), c.tokens);
    const auto outcome = jobs.ItemOutcomes().at(0);
    EXPECT_FALSE(outcome.error.empty() && !c.ok);
    EXPECT_EQ(outcome.error.find("33"), std::string::npos) << "no service number in the user's words";
    if (c.ok)
      EXPECT_EQ(ReadFile(out.file("one.txt")), "你好");
    else
      EXPECT_TRUE(FilesIn(out.path()).empty()) << "an output holding nothing is deleted";
    vl::DeleteFilesInFolder(out.path());
  }
}

TEST_F(SttJobTest, AFailureOnTheSecondChunkKeepsThePartAndTheNextFileRuns) {
  ScriptedService service;
  service.PushRecognized("第一段");
  service.PushRecognitionError(3301);
  service.PushRecognized("下一个文件");
  JobsHarness jobs;
  ASSERT_EQ(jobs.AddAndProbe({Tone("long.wav", 30), Tone("next.wav", 3)}, vl::ConversionMode::kSpeechToText).succeeded,
            2);
  const vl::CommandOutcome done = jobs.ConvertList(vl::FormatCode::kTxt, out.path());
  EXPECT_EQ(done.succeeded, 1);
  EXPECT_EQ(done.failed, 1);
  EXPECT_EQ(service.RecognitionLengths().size(), 3u) << "no third chunk of long.wav is sent";
  EXPECT_EQ(jobs.prompter.FirstLines(), std::vector<std::string>{"当前音频文件质量过差，"});

  const auto outcomes = jobs.ItemOutcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0].ok);
  EXPECT_TRUE(outcomes[0].partial);
  EXPECT_EQ(outcomes[0].outputPath, out.file("long.txt"));
  EXPECT_EQ(ReadFile(out.file("long.txt")), "第一段");
  EXPECT_TRUE(outcomes[1].ok);
  EXPECT_EQ(ReadFile(out.file("next.txt")), "下一个文件");
}

TEST_F(SttJobTest, TextAndWordDocuments) {
  const std::string pythonDocx =
      "import docx,sys\nprint('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))";
  struct Case {
    vl::FormatCode kind;
    const char* file;
    std::vector<std::string> reader;  // prints the document's text
  } cases[] = {
      {vl::FormatCode::kTxt, "speech.txt", {"cat"}},
      {vl::FormatCode::kDocx, "speech.docx", {"/usr/bin/python3", "-c", pythonDocx}},
      {vl::FormatCode::kDoc, "speech.doc", {"catdoc", "-d", "utf-8"}},
  };
  const std::string recording = Tone("speech.wav", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedService service;
    service.PushRecognized("hello world from the recording");
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({recording}, vl::ConversionMode::kSpeechToText).succeeded, 1);
    ASSERT_EQ(jobs.ConvertList(c.kind, out.path()).succeeded, 1) << jobs.ItemOutcomes().at(0).error;
    std::vector<std::string> argv = c.reader;
    argv.push_back(out.file(c.file));
    std::string text;
    ASSERT_EQ(vltest::RunTool(argv, &text), 0);
    EXPECT_NE(text.find("hello world from the recording"), std::string::npos) << text;
  }
}

// The service gives no times: one cue per chunk over the chunk's span, none
// for an empty chunk; named and claimed like the other outputs, and a
// failure keeps the cues recognised before it.
TEST_F(SttJobTest, SubtitlesFromTheServiceHaveOneCuePerChunk) {
  struct Case {
    vl::FormatCode kind;
    std::vector<std::string> replies;  // "!" a failed chunk
    bool ok;
    std::string file;
  } cases[] = {
      {vl::FormatCode::kSrt,
       {"first part", "", "third part"},
       true,
       "1\n00:00:00,000 --> 00:00:10,000\nfirst part\n\n2\n00:00:20,000 --> 00:00:26,000\nthird part\n\n"},
      {vl::FormatCode::kVtt,
       {"first part", "", "third --> part"},
       true,
       "WEBVTT\n\n00:00:00.000 --> 00:00:10.000\nfirst part\n\n00:00:20.000 --> 00:00:26.000\nthird -> part\n\n"},
      {vl::FormatCode::kSrt, {"first part", "!"}, false, "1\n00:00:00,000 --> 00:00:10,000\nfirst part\n\n"},
  };
  const std::string recording = Tone("talk.wav", 26);
  for (const Case& c : cases) {
    const std::string name = std::string("talk.") + vl::ExtensionOfFormat(c.kind);
    SCOPED_TRACE(name);
    ScriptedService service;
    for (const std::string& reply : c.replies) {
      if (reply == "!")
        service.PushRecognitionError(3301);
      else
        service.PushRecognized(reply);
    }
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({recording}, vl::ConversionMode::kSpeechToText).succeeded, 1);
    ASSERT_EQ(jobs.ConvertList(c.kind, out.path()).succeeded, c.ok ? 1 : 0);
    const vl::ItemOutcome outcome = jobs.ItemOutcomes().at(0);
    EXPECT_EQ(outcome.partial, !c.ok);
    EXPECT_EQ(outcome.outputPath, out.file(name));
    EXPECT_EQ(ReadFile(out.file(name)), c.file);
    EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
    if (c.ok) {  // a second run takes the next name
      service.PushRecognized("again");
      ASSERT_EQ(jobs.ConvertList(c.kind, out.path()).succeeded, 1);
      const std::string again = std::string("talk_convert.") + vl::ExtensionOfFormat(c.kind);
      EXPECT_EQ(jobs.ItemOutcomes().back().outputPath, out.file(again));
    }
    vl::DeleteFilesInFolder(out.path());
  }
}

// A recognizer that knows times (as Whisper does): its parts, timed from
// their chunk's first sample, land at their place in the recording.
class TimedPartsRecognizer : public vl::IChunkRecognizer {
 public:
  int Parallelism() const override { return 2; }
  vl::ChunkText Recognize(const std::vector<unsigned char>& pcm) override {
    vl::ChunkText t;
    t.ok = true;
    t.text = "one two";
    t.segments = {{0.5, 1.25, "one"}, {2, pcm.size() / 32000.0 + 5, "two"}};  // the last runs past the chunk
    return t;
  }
};

TEST_F(SttJobTest, SubtitlesFromTimedPartsArePlacedInTheRecording) {
  TimedPartsRecognizer recognizer;
  JobsHarness jobs(true, &recognizer);
  ASSERT_EQ(jobs.AddAndProbe({Tone("timed.wav", 26)}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kVtt, out.path()).succeeded, 1) << jobs.ItemOutcomes().at(0).error;
  // Local chunks end at pauses, so where each starts is the job's choice:
  // every chunk gives "one" 0.5-1.25 s after its start and "two" from 2 s to
  // its end (the part past it is cut), and the next chunk starts there.
  struct Cue {
    double start, end;
    std::string text;
  };
  std::vector<Cue> cues;
  std::istringstream vtt(ReadFile(out.file("timed.vtt")));
  std::string line;
  ASSERT_TRUE(std::getline(vtt, line));
  EXPECT_EQ(line, "WEBVTT");
  auto seconds = [](const std::string& t) {
    return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stod(t.substr(6));
  };
  while (std::getline(vtt, line)) {
    if (line.size() != 29 || line.substr(12, 5) != " --> ") continue;
    Cue c{seconds(line.substr(0, 12)), seconds(line.substr(17)), ""};
    std::getline(vtt, c.text);
    cues.push_back(c);
  }
  ASSERT_GE(cues.size(), 4u);
  ASSERT_EQ(cues.size() % 2, 0u);
  double chunkStart = 0;
  for (size_t i = 0; i < cues.size(); i += 2) {
    SCOPED_TRACE(i / 2);
    EXPECT_EQ(cues[i].text, "one");
    EXPECT_NEAR(cues[i].start, chunkStart + 0.5, 0.002);
    EXPECT_NEAR(cues[i].end, chunkStart + 1.25, 0.002);
    EXPECT_EQ(cues[i + 1].text, "two");
    EXPECT_NEAR(cues[i + 1].start, chunkStart + 2, 0.002);
    EXPECT_GT(cues[i + 1].end, cues[i + 1].start);
    chunkStart = cues[i + 1].end;
  }
  EXPECT_NEAR(chunkStart, 26.0, 0.002) << "the last part is cut at the recording's end";
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
}

TEST_F(SttJobTest, EveryRecordingFormatBecomes16kMonoPcm) {
  const std::string wav = Tone("w.wav", 3, 44100, 2);
  const std::string mp3 = src.file("m.mp3");
  MustRun({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", mp3});
  // AMR through the program's own encoder (the ffmpeg and sox here have none).
  const std::string pcm = src.file("tone8k.pcm");
  MustRun({"sox", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", pcm, "synth", "3", "sine",
           "440"});
  const std::string amr = src.file("a.amr");
  vl::FileItem described;
  described.sampleRate = 8000;
  described.channels = 1;
  described.decodedPcmPath = src.file("a.pcm");
  ASSERT_TRUE(vl::AudioConverter().EncodeAmr(described, pcm, amr, 12, false));

  for (const std::string& input : {wav, mp3, amr}) {
    SCOPED_TRACE(input);
    ScriptedService service;
    JobsHarness jobs;
    ASSERT_EQ(jobs.AddAndProbe({input}, vl::ConversionMode::kSpeechToText).succeeded, 1);
    EXPECT_EQ(jobs.list.Get(0)->durationSeconds, 3);
    ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).succeeded, 1);
    const auto lengths = service.RecognitionLengths();
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], 3 * 16000 * 2, 3 * 16000 * 2 / 20) << "three seconds of 16 kHz mono 16-bit";
    EXPECT_EQ(lengths[0] % 2, 0);
  }
}

TEST_F(SttJobTest, TwoRecordingsWithOneBaseNameGetTheirOwnTexts) {
  const std::string wav = Tone("x.wav", 2);
  const std::string mp3 = src.file("x.mp3");
  MustRun({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", mp3});
  ScriptedService service;
  service.PushRecognized("from the mp3");
  service.PushRecognized("from the wav");
  JobsHarness jobs;
  ASSERT_EQ(jobs.AddAndProbe({mp3, wav}, vl::ConversionMode::kSpeechToText).succeeded, 2);
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, "").succeeded, 2);
  EXPECT_EQ(ReadFile(src.file("x.txt")), "from the mp3");
  EXPECT_EQ(ReadFile(src.file("x_convert.txt")), "from the wav");
}

TEST_F(SttJobTest, ARecordingThatCannotBeReadLeavesTheList) {
  const std::string bad = src.file("bad.mp3");
  vltest::WriteFile(bad, "this is no audio at all, only text that claims to be mp3");
  ScriptedService service;
  JobsHarness jobs;
  const vl::CommandOutcome probe = jobs.AddAndProbe({bad, Tone("good.wav", 1)}, vl::ConversionMode::kSpeechToText);
  EXPECT_EQ(probe.failed, 1);
  EXPECT_EQ(jobs.list.Count(), 1);
  const auto probes = jobs.sink.Events(vl::MSG_PROBE_DONE);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].path, bad);
  EXPECT_EQ(probes[0].b, 0);
  EXPECT_EQ(vl::RegularFileBytes(bad), 56) << "the file itself stays";
}

TEST_F(SttJobTest, StopBetweenChunksEndsTheItemAndLeavesNothing) {
  ScriptedService service;
  vl::ServiceReply slow;
  slow.body = "{\"err_no\":0,\"result\":[\"slow\"]}";
  slow.delayMs = 200;
  service.backend().SetDefault(ServiceEndpoint::kRecognition, slow);
  JobsHarness jobs;
  ASSERT_EQ(jobs.AddAndProbe({Tone("long.wav", 120)}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  jobs.StartConvertList(vl::FormatCode::kTxt, out.path());
  for (int i = 0; i < 500 && service.RecognitionLengths().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(service.RecognitionLengths().size(), 2u);

  const size_t sentBeforeStop = service.RecognitionLengths().size();
  // Only a hang fails these; how soon the stop lands is for the benchmarks.
  ASSERT_TRUE(jobs.StopList(60s)) << "hung: the stop did not end the item";
  ASSERT_TRUE(jobs.dispatcher()->WaitUntilIdle(60s)) << "hung";
  const vl::ItemOutcome outcome = jobs.ItemOutcomes().at(0);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("stopped"), std::string::npos) << outcome.error;
  // At most the chunk in flight when the stop came (and one sent while the
  // stop was being asked for) follows it; the recording has twelve.
  EXPECT_LE(service.RecognitionLengths().size(), sentBeforeStop + 2) << "chunks went out after the stop";
  EXPECT_LT(service.RecognitionLengths().size(), 12u) << "the remaining chunks are never sent";
  EXPECT_TRUE(FilesIn(out.path()).empty());
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
}

// The local engine answers through local:// without the cloud's pause.
// The local engine refusing a Chinese recording says why and how to get
// a model; no customer-service notice, since nobody stands behind it.
TEST_F(SttJobTest, LocalEngineRefusingChineseGivesItsOwnReason) {
  ScriptedService service;
  service.ServeWith(vl::MakeLocalSpeechBackend());
  JobsHarness jobs(/*localEngine=*/true);
  ASSERT_EQ(jobs.AddAndProbe({Tone("chinese.wav", 3)}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  jobs.dispatcher()->SetLanguage("zh");
  jobs.dispatcher()->SetDevPid("1537");
  EXPECT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).failed, 1);
  const std::string error = jobs.ItemOutcomes().at(0).error;
  EXPECT_NE(error.find("no local Chinese speech model is installed"), std::string::npos) << error;
  EXPECT_NE(error.find("vocalith-cli models pull"), std::string::npos) << error;
  EXPECT_TRUE(jobs.prompter.Shown().empty()) << jobs.prompter.Shown().at(0).line2;
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

TEST_F(SttJobTest, TheLocalEngineIsNotPaused) {
  ScriptedService service;
  JobsHarness jobs(/*localEngine=*/true);
  ASSERT_EQ(jobs.AddAndProbe({Tone("quick.wav", 30)}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).succeeded, 1);
  EXPECT_EQ(service.RecognitionLengths().size(), 3u);
  EXPECT_TRUE(jobs.Sleeps().empty());
}

// Real English speech on the local recognizers: the same text, in chunk
// order, whether one instance works or several at once.
TEST_F(SttJobTest, ParallelLocalRecognitionKeepsChunkOrder) {
  const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
  const std::string joined = src.file("austen.wav");
  MustRun({"sox", dir + "sense_and_sensibility_01_austen_64kb-0870.wav",
           dir + "sense_and_sensibility_01_austen_64kb-0890.wav", dir + "sense_and_sensibility_01_austen_64kb-0920.wav",
           dir + "sense_and_sensibility_01_austen_64kb-0870.wav", joined});
  std::string texts[2];
  const int jobCounts[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(jobCounts[i]);
    vl::RecognizerPool pool(vl::RecognizerModel(), static_cast<size_t>(jobCounts[i]));
    vl::LocalChunkRecognizer recognizer(pool, jobCounts[i]);
    JobsHarness jobs(true, &recognizer);
    ASSERT_EQ(jobs.AddAndProbe({joined}, vl::ConversionMode::kSpeechToText).succeeded, 1);
    ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).succeeded, 1) << jobs.ItemOutcomes().at(0).error;
    texts[i] = ReadFile(jobs.ItemOutcomes().at(0).outputPath);
    EXPECT_GT(texts[i].size(), 40u);
    std::vector<int> percents;
    for (const auto& e : jobs.sink.Events(vl::MSG_ITEM_PROGRESS)) percents.push_back(e.b);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
  }
  EXPECT_EQ(texts[0], texts[1]);
}

// A stop while local recognizers work: the chunks in flight give up
// mid-chunk, nothing after them starts.
TEST_F(SttJobTest, StopDuringParallelLocalRecognition) {
  const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
  const std::string joined = src.file("many.wav");
  std::vector<std::string> argv = {"sox"};
  // Long enough (24 × 7.1 s, 17 chunks) that the stop always lands with chunks still waiting, however
  // late a busy machine lets the test see the first recognition progress.
  for (int i = 0; i < 24; ++i) argv.push_back(dir + "sense_and_sensibility_01_austen_64kb-0870.wav");
  argv.push_back(joined);
  MustRun(argv);
  vl::RecognizerPool pool(vl::RecognizerModel(), 2);
  vl::LocalChunkRecognizer recognizer(pool, 2);
  JobsHarness jobs(true, &recognizer);
  ASSERT_EQ(jobs.AddAndProbe({joined}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  jobs.StartConvertList(vl::FormatCode::kTxt, out.path());
  auto recognising = [&] {
    for (const auto& e : jobs.sink.Events(vl::MSG_ITEM_PROGRESS))
      if (e.b > vl::kRecognitionDecodeShare) return true;
    return false;
  };
  auto highestPercent = [&] {
    int highest = 0;
    for (const auto& e : jobs.sink.Events(vl::MSG_ITEM_PROGRESS)) highest = std::max(highest, e.b);
    return highest;
  };
  // Only a hang guard: on a machine busy with the rest of the suite the first chunk can take half a minute.
  for (int i = 0; i < 12000 && !recognising(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(recognising()) << "hung: no chunk was recognised in two minutes";
  const int percentAtStop = highestPercent();
  ASSERT_TRUE(jobs.StopList(60s));
  // Counted in work, not seconds, so a busy machine cannot decide it: after the stop the chunks
  // already on the two recognizers end where they are, and nothing of the rest is recognised.
  // Twelve points of the old half-row recognition stage, in the share it has now.
  EXPECT_LE(highestPercent(), percentAtStop + 12 * (100 - vl::kRecognitionDecodeShare) / 50)
      << "recognition went on after the stop";
  ASSERT_TRUE(jobs.dispatcher()->WaitUntilIdle(5s));
  EXPECT_FALSE(jobs.ItemOutcomes().at(0).ok);
  EXPECT_TRUE(FilesIn(out.path()).empty());
  EXPECT_TRUE(FilesIn(vl::GetTempFolder()).empty());
}

}  // namespace
