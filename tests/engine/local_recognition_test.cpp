// The local engine's English recognition on real recordings, measured
// against pocketsphinx's own program on the same files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/base64_decode.h"
#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/local_recognizer.h"
#include "engine/local/recognizer_budget.h"
#include "engine/local/recognizer_pool.h"
#include "engine/local/pcm_bytes.h"
#include "tests/common/test_support.h"
#include "tests/engine/local_backend_suite.h"
#include "tests/engine/local_test_util.h"

namespace {

using vltest::ErrMsg;
using vltest::ErrNo;
using vltest::FirstResult;
using vltest::RecognitionRequest;

// pocketsphinx_continuous prints one line per utterance it finds.
std::string ProgramHypothesis(const std::string& wav) {
  std::string out;
  if (vltest::RunTool({"pocketsphinx_continuous", "-infile", wav, "-logfn", "/dev/null"}, &out) != 0)
    return "<failed>";
  std::istringstream in(out);
  std::string words, line;
  while (std::getline(in, line)) {
    if (!line.empty()) words += (words.empty() ? "" : " ") + line;
  }
  return words;
}

TEST(LocalRecognition, WordErrorRateNoWorseThanPocketsphinxProgram) {
  ASSERT_TRUE(vltest::HaveTool("pocketsphinx_continuous"));
  std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_EQ(utterances.size(), 5u) << "pocketsphinx-testdata is not installed";
  vl::LocalRecognizer recognizer;
  ASSERT_TRUE(recognizer.ready());
  std::vector<std::string> refs, ours, theirs;
  for (const vltest::Utterance& u : utterances) {
    int rate = 0;
    std::vector<int16_t> samples = vltest::ReadWavSamples(u.wavPath, &rate);
    ASSERT_EQ(rate, 16000);
    std::string text;
    ASSERT_TRUE(recognizer.Recognize(samples.data(), samples.size(), &text));
    refs.push_back(u.reference);
    ours.push_back(text);
    theirs.push_back(ProgramHypothesis(u.wavPath));
  }
  double werOurs = vltest::WordErrorRate(refs, ours);
  double werTheirs = vltest::WordErrorRate(refs, theirs);
  std::printf("librivox WER: local engine %.1f %%, pocketsphinx_continuous %.1f %%\n", werOurs,
              werTheirs);
  EXPECT_LE(werOurs, werTheirs + 2.0);
}

TEST(LocalRecognition, BackendReplyInServiceShapeMatchesDirectRecognizer) {
  std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty());
  std::vector<int16_t> samples = vltest::ReadWavSamples(utterances[1].wavPath);
  vl::LocalRecognizer direct;
  std::string expected;
  ASSERT_TRUE(direct.Recognize(samples.data(), samples.size(), &expected));
  ASSERT_FALSE(expected.empty());

  vl::LocalEngineOptions options;
  options.recognizers = 1;
  auto backend = vl::MakeLocalSpeechBackend(options);
  std::string token = vltest::TokenFrom(*backend);
  std::string pcm = vl::PcmBytes(samples);
  vl::ServiceReply reply = backend->Recognize(RecognitionRequest(token, pcm));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_EQ(ErrNo(reply), 0) << reply.body;
  EXPECT_EQ(FirstResult(reply), expected);
  EXPECT_NE(reply.body.find("\"err_msg\":\"success.\""), std::string::npos) << reply.body;

  // A decoder used again gives the same words: no state leaks between calls.
  reply = backend->Recognize(RecognitionRequest(token, pcm));
  EXPECT_EQ(FirstResult(reply), expected);
}

TEST(LocalRecognition, DecodersInParallelAgreeWithSerialResults) {
  std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_GE(utterances.size(), 3u);
  std::vector<std::vector<int16_t>> audio;
  for (size_t i = 0; i < 3; ++i) audio.push_back(vltest::ReadWavSamples(utterances[i].wavPath));
  vl::RecognizerPool pool(vl::RecognizerModel(), 3);
  std::vector<std::string> serial(3), parallel(3);
  {
    auto lease = pool.Acquire();
    ASSERT_TRUE(lease);
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(lease->Recognize(audio[i].data(), audio[i].size(), &serial[i]));
  }
  std::vector<std::thread> threads;
  std::vector<int> ok(3, 0);
  for (size_t i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      auto lease = pool.Acquire();
      ok[i] = lease && lease->Recognize(audio[i].data(), audio[i].size(), &parallel[i]);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(pool.created(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(ok[i]);
    EXPECT_EQ(parallel[i], serial[i]) << i;
  }
}

// Loading a decoder takes a good part of a second and loads take turns: a
// stop that comes while many chunks queue for their loads must not wait
// for every load in the queue. Each worker's first look at the stop (as it
// starts its chunk) sees none; every later one sees it.
TEST(RecognizerPool, AStopWhileChunksWaitForTheirLoadsLoadsNoMore) {
  const std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty());
  const std::string bytes = vl::PcmBytes(vltest::ReadWavSamples(utterances[0].wavPath));
  const std::vector<unsigned char> pcm(bytes.begin(), bytes.end());
  constexpr int kWorkers = 15;
  vl::RecognizerPool pool(vl::RecognizerModel(), kWorkers);
  vl::LocalChunkRecognizer recognizer(pool, kWorkers);
  std::vector<vl::ChunkText> results(kWorkers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    threads.emplace_back([&, i] {
      int looks = 0;
      results[static_cast<size_t>(i)] = recognizer.RecognizeUnlessStopped(pcm, [&looks] { return ++looks > 1; });
    });
  }
  for (auto& t : threads) t.join();
  for (const vl::ChunkText& r : results) {
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.error, "stopped");
  }
  EXPECT_EQ(pool.created(), 0u) << "decoders were loaded after the stop";
}

// The recognizer library ends the process when an allocation fails. Under
// an address-space limit (ulimit -v) the pool loads only the decoders the
// limit holds and serves every chunk with those, or, with no room for even
// one, fails the chunk with the reason; the process lives on either way.
// Each row runs in a child process that sets the limit; its threads are
// started before, so their stacks are not what runs out.
TEST(RecognizerPool, AMemoryLimitGivesFewerDecodersOrTheReasonNeverAnExit) {
  const std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty());
  const std::string bytes = vl::PcmBytes(vltest::ReadWavSamples(utterances[0].wavPath));
  const std::vector<unsigned char> pcm(bytes.begin(), bytes.end());
  constexpr int kChunks = 12;
  struct Case {
    uint64_t roomMiB;
    bool served;  // every chunk recognised; else every chunk fails with the reason
  } cases[] = {{30, false}, {600, true}};  // 30 MiB: room for the audio, not for a decoder
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.roomMiB) + " MiB of room");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      vl::RecognizerPool pool(vl::RecognizerModel(), 100);
      vl::LocalChunkRecognizer recognizer(pool, 100);
      std::mutex m;
      std::condition_variable go;
      bool limited = false;
      std::atomic<int> served{0}, refused{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < kChunks; ++i) {
        threads.emplace_back([&] {
          {
            std::unique_lock<std::mutex> lock(m);
            go.wait(lock, [&] { return limited; });
          }
          const vl::ChunkText text = recognizer.Recognize(pcm);
          if (text.ok && !text.text.empty()) ++served;
          if (!text.ok && text.error.rfind("not enough memory for another speech recognizer: ", 0) == 0) ++refused;
        });
      }
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = vl::MappedBytes() + (c.roomMiB << 20);
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
      {
        std::lock_guard<std::mutex> lock(m);
        limited = true;
      }
      go.notify_all();
      for (auto& t : threads) t.join();
      const bool fewer = pool.created() >= 1 && pool.created() < static_cast<size_t>(kChunks);
      if (c.served) _exit(served == kChunks && fewer ? 0 : 1);
      _exit(refused == kChunks && pool.created() == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not every chunk served or no fewer decoders; 2: not every chunk "
                                         "refused with the reason; 255: the library ended the process";
  }
}

TEST(RecognizerPool, WaitsForAFreeDecoderAtTheLimit) {
  vl::RecognizerPool pool(vl::RecognizerModel(), 1);
  auto first = pool.Acquire();
  ASSERT_TRUE(first);
  vl::LocalRecognizer* held = &*first;
  std::atomic<bool> got{false};
  vl::LocalRecognizer* second = nullptr;
  std::thread waiter([&] {
    auto lease = pool.Acquire();
    second = &*lease;
    got = true;
  });
  for (int i = 0; i < 20 && !got; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(got) << "a second decoder was handed out beyond the limit";
  first = vl::RecognizerPool::Lease();  // give it back
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(second, held);
  EXPECT_EQ(pool.created(), 1u);
}

// A stop while a decoder works through a long chunk ends the chunk at the
// decoder's next look at the request, not after the whole chunk: the stop
// comes once the decoder has looked a few times into four minutes of
// speech, and it looks no more after that one.
TEST(LocalChunkRecognizer, StopEndsAChunkMidway) {
  const std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty());
  const std::vector<int16_t> one = vltest::ReadWavSamples(utterances[0].wavPath);
  ASSERT_FALSE(one.empty());
  std::vector<unsigned char> pcm;
  while (pcm.size() < 16000u * 2 * 240) {  // four minutes of speech
    const std::string bytes = vl::PcmBytes(one);
    pcm.insert(pcm.end(), bytes.begin(), bytes.end());
  }
  vl::RecognizerPool pool(vl::RecognizerModel(), 1);
  vl::LocalChunkRecognizer recognizer(pool, 1);
  int wholeChunkLooks = 0;  // how often the decoder asks through a chunk it finishes
  const std::vector<unsigned char> first(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(one.size() * 2));
  ASSERT_TRUE(recognizer.RecognizeUnlessStopped(first, [&] {
    ++wholeChunkLooks;
    return false;
  }).ok);

  constexpr int kLooksBeforeStop = 3;
  int looks = 0;
  const vl::ChunkText text = recognizer.RecognizeUnlessStopped(pcm, [&] { return ++looks > kLooksBeforeStop; });
  std::printf("the decoder looked %d times into %.1f s of audio (%d times through %.1f s it finished)\n", looks,
              static_cast<double>(pcm.size()) / 32000.0, wholeChunkLooks, static_cast<double>(first.size()) / 32000.0);
  EXPECT_FALSE(text.ok);
  EXPECT_TRUE(text.stopped);
  EXPECT_EQ(text.error, "stopped");
  EXPECT_TRUE(text.text.empty());
  EXPECT_EQ(looks, kLooksBeforeStop + 1) << "the decoder went on after the stop";
  EXPECT_GT(wholeChunkLooks, kLooksBeforeStop + 1) << "even one utterance is more than the decoder read here";

  // The decoder is clean for the next chunk: the same words as a fresh one.
  const vl::ChunkText again = recognizer.Recognize(first);
  vl::RecognizerPool freshPool(vl::RecognizerModel(), 1);
  vl::LocalChunkRecognizer fresh(freshPool, 1);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.text, fresh.Recognize(first).text);
}

// A stop asked for before the chunk begins takes no decoder: none is loaded.
TEST(LocalChunkRecognizer, StopBeforeTheChunkLoadsNoDecoder) {
  vl::RecognizerPool pool(vl::RecognizerModel(), 1);
  vl::LocalChunkRecognizer recognizer(pool, 1);
  const vl::ChunkText text = recognizer.RecognizeUnlessStopped(std::vector<unsigned char>(3200), [] { return true; });
  EXPECT_FALSE(text.ok);
  EXPECT_TRUE(text.stopped);
  EXPECT_EQ(text.error, "stopped");
  EXPECT_EQ(pool.created(), 0u);
}

TEST(LocalChunkRecognizer, ParallelismDefaultsToThePoolSize) {
  vl::RecognizerPool pool(vl::RecognizerModel(), 3);  // loads nothing until used
  EXPECT_EQ(vl::LocalChunkRecognizer(pool, 0).Parallelism(), 3);
  EXPECT_EQ(vl::LocalChunkRecognizer(pool, 2).Parallelism(), 2);
}

TEST(RecognizerPool, MissingModelGivesEmptyLeaseAndServiceError) {
  vl::RecognizerModel missing;
  missing.folder = "/nonexistent/model";
  vl::RecognizerPool pool(missing, 2);
  EXPECT_FALSE(pool.Acquire());
  EXPECT_FALSE(pool.Acquire()) << "a failed load must not use up the pool";

  vl::LocalEngineOptions options;
  options.model = missing;
  auto backend = vl::MakeLocalSpeechBackend(options);
  std::string token = vltest::TokenFrom(*backend);
  vl::ServiceReply r = backend->Recognize(RecognitionRequest(token, std::string(3200, '\0')));
  EXPECT_EQ(ErrNo(r), 3300);
  EXPECT_NE(ErrMsg(r).find("model"), std::string::npos);
}

TEST(LocalBase64, StrictDecoding) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"", true, ""},         {"QQ==", true, "A"},     {"QUI=", true, "AB"},  {"QUJD", true, "ABC"},
      {"QQ", true, "A"},      {"QUI", true, "AB"},     {"Q", false, ""},      {"QQ=", false, ""},
      {"Q===", false, ""},    {"QQ=A", false, ""},     {"Q=Q=", false, ""},   {"QR==", false, ""},
      {"QU J", false, ""},    {"QUJD\n", false, ""},  {"-_-_", false, ""},   {"+/+/", true, "\xFB\xFF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(vl::Base64Decode(c.text, out, vl::Base64Padding::kOptional), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string back;
  ASSERT_TRUE(vl::Base64Decode(vltest::EncodeBase64(all), back, vl::Base64Padding::kOptional));
  EXPECT_EQ(back, all);
}

class LocalRecognitionRequests : public vltest::LocalBackendSuite<1> {};

TEST_F(LocalRecognitionRequests, ChineseRefusedWithNoModelMessage) {
  std::string pcm(3200, '\0');
  struct Case {
    const char *devPid, *lan;
  } cases[] = {{"1537", "zh"}, {"1537", ""}, {"", "zh"}, {"", ""}};
  for (const Case& c : cases) {
    vl::ServiceReply r = backend_->Recognize(RecognitionRequest(token_, pcm, c.devPid, c.lan));
    EXPECT_EQ(ErrNo(r), 3300) << r.body;
    EXPECT_NE(ErrMsg(r).find("no local Chinese"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("\"result\""), std::string::npos);
  }
}

TEST_F(LocalRecognitionRequests, MalformedDocumentsGetServiceErrors) {
  std::string pcm(3200, '\0');
  auto with = [&](const std::string& from, const std::string& to) {
    vl::ServiceRequest req = RecognitionRequest(token_, pcm);
    size_t at = req.body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) req.body.replace(at, from.size(), to);
    return req;
  };
  vl::ServiceRequest base = RecognitionRequest(token_, pcm);
  struct Case {
    const char* name;
    vl::ServiceRequest req;
    int errNo;
  } cases[] = {
      {"not json", [&] { auto r = base; r.body = "speech=abc"; return r; }(), 3300},
      {"array", [&] { auto r = base; r.body = "[1,2]"; return r; }(), 3300},
      {"deep nesting", [&] { auto r = base; r.body = std::string(100000, '[') ; return r; }(), 3300},
      {"empty", [&] { auto r = base; r.body.clear(); return r; }(), 3300},
      {"bad token", with("\"token\" : \"" + token_, "\"token\" : \"x" + token_), 3302},
      {"token number", with("\"token\" : \"" + token_ + "\"", "\"token\" : 5"), 3302},
      {"format wav", with("\"pcm\"", "\"wav\""), 3312},
      {"rate 8000", with("\"16000\"", "\"8000\""), 3311},
      {"channel 2", with("\"channel\" : \"1\"", "\"channel\" : \"2\""), 3300},
      {"dev_pid other", with("\"1737\"", "\"1936\""), 3300},
      {"len off by one", with("\"len\" : 3200", "\"len\" : 3201"), 3300},
      {"len string", with("\"len\" : 3200", "\"len\" : \"3200\""), 3300},
      {"speech not base64", with("\"speech\" : \"AAAA", "\"speech\" : \"*AAA"), 3300},
      {"speech number", [&] {
         auto r = base;
         size_t at = r.body.find("\"speech\" : \"");
         size_t end = r.body.find('"', at + 12);
         r.body.replace(at, end - at + 1, "\"speech\" : 12");
         return r;
       }(), 3300},
  };
  for (const Case& c : cases) {
    vl::ServiceReply r = backend_->Recognize(c.req);
    EXPECT_EQ(ErrNo(r), c.errNo) << c.name << ": " << r.body;
  }
}

TEST_F(LocalRecognitionRequests, NumbersAcceptedAsJsonNumbersToo) {
  // Some clients send "dev_pid" and "rate" as numbers.
  vl::ServiceRequest req = RecognitionRequest(token_, std::string(3200, '\0'));
  for (auto [from, to] : {std::pair<std::string, std::string>{"\"1737\"", "1737"},
                          {"\"16000\"", "16000"}, {"\"channel\" : \"1\"", "\"channel\" : 1"}}) {
    size_t at = req.body.find(from);
    ASSERT_NE(at, std::string::npos);
    req.body.replace(at, from.size(), to);
  }
  EXPECT_EQ(ErrNo(backend_->Recognize(req)), 0) << req.body.substr(0, 200);
}

TEST_F(LocalRecognitionRequests, LengthLimits) {
  struct Case {
    size_t bytes;
    int errNo;
  } cases[] = {{1, 3314}, {2, 0}, {3, 0}, {60 * 32000 + 2, 3308}};
  for (const Case& c : cases) {
    vl::ServiceReply r = backend_->Recognize(RecognitionRequest(token_, std::string(c.bytes, '\0')));
    EXPECT_EQ(ErrNo(r), c.errNo) << c.bytes << " bytes: " << r.body.substr(0, 200);
  }
}

TEST_F(LocalRecognitionRequests, SilenceIsAnEmptyResultNotAFailure) {
  // A pause in a recording must not end its conversion.
  vl::ServiceReply r = backend_->Recognize(RecognitionRequest(token_, std::string(32000 * 2, '\0')));
  EXPECT_EQ(ErrNo(r), 0) << r.body;
  EXPECT_EQ(FirstResult(r), "");
}

TEST_F(LocalRecognitionRequests, SynthesisRoundTripReported) {
  // espeak-ng's voice is far from this acoustic model's training speech, so
  // the figure is reported, not held to a limit.
  const char* text = "the weather is nice today and we will walk in the park";
  vl::ServiceReply audio = backend_->Synthesize(vltest::SynthesisRequest(token_, text, "1"));
  ASSERT_EQ(audio.contentType, "audio/mp3");
  std::vector<int16_t> pcm = vltest::DecodeWithFfmpeg(audio.body);
  vl::ServiceReply r = backend_->Recognize(RecognitionRequest(token_, vl::PcmBytes(pcm)));
  ASSERT_EQ(ErrNo(r), 0) << r.body;
  double wer = vltest::WordErrorRate({text}, {FirstResult(r)});
  std::printf("synthesis -> recognition round trip WER %.1f %% (\"%s\")\n", wer, FirstResult(r).c_str());
}

}  // namespace

namespace {

// The footprint the budget counts with is what a recognizer really takes:
// measured in a process of its own (memory freed by earlier tests would be
// reused here and hide the growth).
TEST(RecognizerBudget, FootprintCoversARealRecognizer) {
  const std::vector<vltest::Utterance> utterances = vltest::LibrivoxUtterances();
  ASSERT_FALSE(utterances.empty());
  std::string out;
  ASSERT_EQ(vltest::RunTool({vltest::BinDir() + "/vl_recognizer_probe", utterances[0].wavPath}, &out), 0);
  const double each = std::atof(out.c_str());
  std::printf("one recognizer: %.1f MiB resident (budget counts %.1f MiB)\n", each / (1 << 20),
              static_cast<double>(vl::kRecognizerFootprintBytes) / (1 << 20));
  EXPECT_LT(each, static_cast<double>(vl::kRecognizerFootprintBytes));
  EXPECT_GT(each, static_cast<double>(vl::kRecognizerFootprintBytes) / 4) << "the footprint is far off";
}

TEST(RecognizerBudget, CoresAndHalfTheAvailableMemoryTable) {
  const uint64_t each = vl::kRecognizerFootprintBytes;
  struct Case {
    size_t cores;
    uint64_t available;
    size_t expected;
  } cases[] = {
      {15, 64 * each, 15},   // memory enough: one per core
      {15, 8 * each, 4},     // half of 8 footprints
      {15, 9 * each, 4},
      {32, 20 * each, 10},
      {4, each, 1},          // never none
      {4, 0, 4},             // memory unknown: the cores decide
      {0, 64 * each, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vl::RecognizerBudget(c.cores, c.available), c.expected) << c.cores << " cores, " << c.available;
  EXPECT_GT(vl::AvailableMemoryBytes(), 0u);
  EXPECT_GE(vl::DefaultRecognizerCount(), 1u);
}


// Two espeak-ng phrases with known pauses around them: the recognizer's
// words come in order, spell its text, and the first word of each phrase
// starts within 300 ms of where the phrase is heard.
TEST(LocalRecognition, WordTimesFollowTheSpeech) {
  ASSERT_TRUE(vltest::HaveTool("espeak-ng"));
  vltest::TempDir dir;
  const char* const phrases[] = {"The morning river ran past the old garden.",
                                 "Seven children walked home before dinner."};
  std::vector<int16_t> audio(16000, 0);  // 1 s of silence first
  std::vector<double> onsets, ends;
  for (int i = 0; i < 2; ++i) {
    const std::string raw = dir.file("raw" + std::to_string(i) + ".wav"), wav = dir.file(std::to_string(i) + ".wav");
    ASSERT_EQ(vltest::RunTool({"espeak-ng", "-v", "en-us", "-w", raw, phrases[i]}), 0);
    ASSERT_EQ(vltest::RunTool({"sox", raw, "-r", "16000", "-c", "1", "-b", "16", wav}), 0);
    int rate = 0;
    const std::vector<int16_t> speech = vltest::ReadWavSamples(wav, &rate);
    ASSERT_EQ(rate, 16000);
    size_t onset = 0;
    while (onset < speech.size() && std::abs(speech[onset]) < 650) ++onset;  // -34 dBFS
    onsets.push_back(static_cast<double>(audio.size() + onset) / 16000.0);
    audio.insert(audio.end(), speech.begin(), speech.end());
    ends.push_back(static_cast<double>(audio.size()) / 16000.0);
    audio.insert(audio.end(), 24000, 0);  // 1.5 s
  }
  vl::LocalRecognizer recognizer;
  ASSERT_TRUE(recognizer.ready());
  std::string text;
  ASSERT_TRUE(recognizer.Recognize(audio.data(), audio.size(), &text));
  const std::vector<vl::RecognizedWord>& words = recognizer.words();
  ASSERT_FALSE(words.empty()) << text;
  std::string spelt;
  double previous = 0;
  for (const vl::RecognizedWord& w : words) {
    SCOPED_TRACE(w.text);
    EXPECT_GE(w.start, previous);
    EXPECT_GT(w.end, w.start);
    EXPECT_LE(w.end, static_cast<double>(audio.size()) / 16000.0);
    EXPECT_GE(w.probability, 0.0);
    EXPECT_LE(w.probability, 1.0);
    previous = w.end;
    spelt += (spelt.empty() ? "" : " ") + w.text;
  }
  EXPECT_EQ(spelt, text);
  for (size_t k = 0; k < onsets.size(); ++k) {
    const double pause = k == 0 ? 0.0 : ends[k - 1] + 0.2;
    const vl::RecognizedWord* first = nullptr;
    for (const vl::RecognizedWord& w : words)
      if (!first && w.end > pause) first = &w;
    ASSERT_NE(first, nullptr) << text;
    EXPECT_NEAR(first->start, onsets[k], 0.3) << first->text << " in: " << text;
  }
}

}  // namespace

namespace {

// The warning names the figure that bounds the count: the CPUs when they
// do, half the available memory when it does, never one for the other.
TEST(RecognizerBudget, TheWarningNamesWhatBoundsTheCount) {
  const uint64_t each = vl::kRecognizerFootprintBytes;
  struct Case {
    size_t asked, cpus;
    uint64_t available;
    std::string warning;
  } cases[] = {
      {15, 15, 64 * each, ""},
      {100, 15, 64 * each,
       "warning: 100 recognizers take about 12000 MiB; this machine has room for 15 (one for each of the 15 CPUs "
       "this program may use)"},
      {100, 15, 8 * each,
       "warning: 100 recognizers take about 12000 MiB; this machine has room for 4 (half of the 960 MiB of "
       "available memory, about 120 MiB each)"},
      {3, 2, 0, "warning: 3 recognizers take about 360 MiB; this machine has room for 2 (one for each of the 2 CPUs "
                "this program may use)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vl::RecognizerCountWarning(c.asked, c.cpus, c.available), c.warning) << c.asked << " on " << c.cpus;
}

TEST(RecognizerBudget, AWhisperCountBeyondTheCpusWarns) {
  struct Case {
    size_t states, threads, cpus;
    std::string warning;
  } cases[] = {
      {4, 2, 15, ""},
      {1, 2, 1, ""},  // one recognizer always runs
      {256, 2, 15,
       "warning: 256 Whisper recognizers with 2 threads each share the 15 CPUs this program may use; it has room "
       "for 7 (the rest only wait for a CPU)"},
      {4, 2, 2,
       "warning: 4 Whisper recognizers with 2 threads each share the 2 CPUs this program may use; it has room for 1 "
       "(the rest only wait for a CPU)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vl::WhisperCountWarning(c.states, c.threads, c.cpus), c.warning) << c.states << " on " << c.cpus;
}

}  // namespace
