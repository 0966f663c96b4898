// Figures of the conversion core with the local engine:
//   tts-batch DIR OUT [KIND]  every .txt in DIR to mp3 (or kind 1 wav, 2 amr);
//                             files per minute and
//                             the share of the time spent outside the engine
//   stt WAV JOBS              one recording to txt on JOBS recognizers; wall
//                             seconds and peak resident memory
//   stt-engine WAV            the engine alone on the same 16 kHz PCM, in the
//                             same 10 s pieces, on one recognizer
// Each prints "key value" lines for the ratio script.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "cloud/client_source.h"
#include "cloud/speech_client.h"
#include "jobs/img_evt_manager.h"
#include "jobs/file_list.h"
#include "jobs/conversion_jobs.h"
#include "jobs/folder_walk.h"
#include "jobs/real_item_prober.h"
#include "engine/local/local_backend.h"
#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/local_recognizer.h"
#include "engine/local/recognizer_pool.h"
#include "engine/server/in_process_transport.h"
#include "support/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time during a long run cannot
// distort a figure.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// On Linux ru_maxrss is in kilobytes and is the high-water mark of the whole process: it never
// falls, so it also covers models loaded before the timed part.
long PeakRssKb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Measures the time the engine spends answering.
class TimedBackend : public vl::ISpeechBackend {
 public:
  explicit TimedBackend(std::shared_ptr<vl::ISpeechBackend> inner) : inner_(std::move(inner)) {}
  vl::ServiceReply Token(const vl::ServiceRequest& r) override { return Timed([&] { return inner_->Token(r); }); }
  vl::ServiceReply Synthesize(const vl::ServiceRequest& r) override {
    return Timed([&] { return inner_->Synthesize(r); });
  }
  vl::ServiceReply Recognize(const vl::ServiceRequest& r) override {
    return Timed([&] { return inner_->Recognize(r); });
  }
  double seconds() const { return nanos_.load() / 1e9; }

 private:
  // Hands the reply through unchanged and adds the call's duration to one shared total. The total
  // is atomic so that calls from several threads can add to it. Overlapping calls each count in
  // full: two calls of 1 s running side by side add 2 s, so the sum can exceed the wall time.
  template <typename F>
  vl::ServiceReply Timed(F f) {
    auto t = Clock::now();
    vl::ServiceReply reply = f();
    nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count();
    return reply;
  }
  std::shared_ptr<vl::ISpeechBackend> inner_;
  std::atomic<long long> nanos_{0};
};

// Keeps only the latest command's outcome and prints nothing but failed items, on stderr, so
// stdout carries just the "key value" lines. The mutex lets a command finish on one thread while
// another asks for last(), which returns a copy taken under the lock.
class QuietSink : public vl::IWindowSink {
 public:
  void OnProbeDone(const std::string&, bool) override {}
  void OnItemProgress(int, int) override {}
  void OnItemDone(int, const vl::ItemOutcome& o) override {
    if (!o.ok) std::fprintf(stderr, "failed: %s\n", o.error.c_str());
  }
  void OnCommandDone(int, int, const vl::CommandOutcome& o) override {
    std::lock_guard<std::mutex> lock(m_);
    last_ = o;
  }
  vl::CommandOutcome last() {
    std::lock_guard<std::mutex> lock(m_);
    return last_;
  }

 private:
  std::mutex m_;
  vl::CommandOutcome last_;
};

// The in-process local engine's clients, handed to the jobs.
// Clients whose local:// requests the backend answers in process.
std::unique_ptr<vl::ISpeechClients> LocalClients(std::shared_ptr<vl::ISpeechBackend> backend) {
  vl::TransportSettings transport;
  transport.local = std::make_shared<vl::InProcessTransport>(std::move(backend));
  // The lambda captures the settings by value, so every client it makes shares the one in-process
  // transport, and the backend stays alive after this function has returned.
  return std::make_unique<vl::SpeechClients>([transport] {
    vl::SpeechEndpoints e{"local://engine/oauth/2.0/token", "local://engine/text2audio", "local://engine/server_api"};
    return std::make_shared<vl::SpeechClient>(vl::SpeechCredentials{"bench", "bench", "bench"}, e, transport);
  });
}

// Drives the list as two commands, a probe and then the conversion, each queued, started and
// waited for before the next step. Callers that time this call therefore measure the probe as well
// as the conversion.
vl::CommandOutcome RunList(vl::FileList& list, vl::ConversionJobs& jobs, vl::ConversionMode mode, vl::FormatCode kind,
                           const std::string& out) {
  // Declared before the dispatcher, which keeps its address: locals are destroyed in reverse
  // order, so the sink outlives it.
  QuietSink sink;
  vl::CImgEvtManager dispatcher;
  dispatcher.SetJobs(&jobs);
  dispatcher.SetWindowSink(&sink);
  dispatcher.Enqueue(vl::CommandCode::kProbe, 0);
  dispatcher.ProcessNext();
  // The probe has to be over before the conversion is queued, since both work on the same list.
  // Ten hours is only the upper limit of the wait.
  dispatcher.WaitUntilIdle(std::chrono::hours(10));
  list.SetOutputFolder(out);
  dispatcher.SetMode(mode);
  dispatcher.SetOutputKind(kind);
  dispatcher.SetLanguage("en");
  dispatcher.SetDevPid("1737");
  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();
  dispatcher.WaitUntilIdle(std::chrono::hours(10));
  // Read after the second wait, so the conversion's outcome has replaced any that the probe left.
  return sink.last();
}

// Builds the list and the clients before the clock starts. With 60 files converted in 30 s of wall
// time, 27 s of them in the engine, it prints 120.0 files per minute and an outside share of
// 0.100. One failed file is enough for exit code 1.
int TtsBatch(const std::string& dir, const std::string& out, vl::FormatCode kind) {
  auto timed = std::make_shared<TimedBackend>(vl::MakeLocalSpeechBackend());
  std::unique_ptr<vl::ISpeechClients> clients = LocalClients(timed);
  vl::FileList list(std::make_unique<vl::RealItemProber>());
  const std::vector<std::string> files = vl::FilesInFolder(dir, vl::ConversionMode::kTextToSpeech);
  for (const std::string& f : files) list.Add(f, vl::ConversionMode::kTextToSpeech);
  vl::JobEnvironment env;
  // The environment holds plain pointers, so the list and the clients are declared ahead of the
  // jobs and outlive them.
  env.list = &list;
  env.localEngine = true;
  env.clients = clients.get();
  vl::ConversionJobs jobs(env);
  const auto start = Clock::now();
  vl::CommandOutcome done = RunList(list, jobs, vl::ConversionMode::kTextToSpeech, kind, out);
  const double wall = Since(start);
  std::printf("tts_files %zu\ntts_converted %d\ntts_wall_seconds %.3f\ntts_engine_seconds %.3f\n", files.size(),
              done.succeeded, wall, timed->seconds());
  std::printf("tts_files_per_minute %.1f\ntts_outside_share %.3f\n", done.succeeded * 60.0 / wall,
              1.0 - timed->seconds() / wall);
  return done.failed == 0 ? 0 : 1;
}

// The pool and the recognizer are built before the clock starts: the time spent constructing them
// is left out of the wall seconds, while their memory still shows in the peak. Just one file is
// listed, so success means exactly one conversion.
int Stt(const std::string& wav, int jobsCount, const std::string& out) {
  std::unique_ptr<vl::ISpeechClients> clients = LocalClients(vl::MakeLocalSpeechBackend());
  vl::RecognizerPool pool(vl::RecognizerModel(), static_cast<size_t>(jobsCount));
  vl::FileList list(std::make_unique<vl::RealItemProber>());
  list.Add(wav, vl::ConversionMode::kSpeechToText);
  vl::JobEnvironment env;
  env.list = &list;
  env.localEngine = true;
  env.clients = clients.get();
  vl::LocalChunkRecognizer recognizer(pool, jobsCount);
  env.localRecognizer = &recognizer;
  vl::ConversionJobs jobs(env);
  const auto start = Clock::now();
  vl::CommandOutcome done = RunList(list, jobs, vl::ConversionMode::kSpeechToText, vl::FormatCode::kTxt, out);
  std::printf("stt_jobs %d\nstt_wall_seconds %.3f\nstt_peak_rss_kb %ld\n", jobsCount, Since(start), PeakRssKb());
  return done.succeeded == 1 ? 0 : 1;
}

int SttEngine(const std::string& wav) {
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  // Any other rate or channel count is refused, not resampled, as the piece length below assumes
  // 16000 mono samples a second.
  if (!f || info.samplerate != 16000 || info.channels != 1) {
    std::fprintf(stderr, "need a 16 kHz mono WAV\n");
    if (f) sf_close(f);
    return 2;
  }
  vl::LocalRecognizer recognizer;
  if (!recognizer.ready()) return 2;
  // 160000 samples at 16 kHz are 10 s. A 25 s recording is read as 160000, 160000 and 80000
  // samples; the count returned by the read, not the buffer's size, tells the recognizer how much
  // is valid.
  std::vector<int16_t> piece(160000);
  double seconds = 0;
  sf_count_t got;
  std::string text;
  while ((got = sf_read_short(f, piece.data(), static_cast<sf_count_t>(piece.size()))) > 0) {
    // The clock starts after the read, so file access stays out of the engine's seconds.
    const auto t = Clock::now();
    recognizer.Recognize(piece.data(), static_cast<size_t>(got), &text);
    seconds += Since(t);
  }
  sf_close(f);
  std::printf("engine_seconds %.3f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vl::EnsureDataFolders();
  const std::string mode = argc > 1 ? argv[1] : "";
  // A KIND that matches no format code falls back to mp3 and does not stop the run.
  if (mode == "tts-batch" && (argc == 4 || argc == 5))
    return TtsBatch(
        argv[2], argv[3],
        argc == 5 ? vl::FormatCodeFromValue(std::atoi(argv[4])).value_or(vl::FormatCode::kMp3) : vl::FormatCode::kMp3);
  if (mode == "stt" && argc == 5) return Stt(argv[2], std::atoi(argv[3]), argv[4]);
  if (mode == "stt-engine" && argc == 3) return SttEngine(argv[2]);
  // Reached for an unknown mode and also for a known one with the wrong number of arguments, such
  // as stt without OUT.
  std::fprintf(stderr, "usage: vl_jobs_bench tts-batch DIR OUT [KIND] | stt WAV JOBS OUT | stt-engine WAV\n");
  return 2;
}
