#pragma once
// The pieces the job tests share: a scripted speech service behind the
// in-process local:// address, a prompter that records its notices, a
// dispatcher wired to the real jobs over a real file list, and fixtures
// made on the spot with ffmpeg and sox.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/img_evt_manager.h"
#include "jobs/file_list.h"
#include "jobs/conversion_jobs.h"
#include "cloud/client_source.h"
#include "cloud/local_transport.h"
#include "model/prompter.h"
#include "engine/server/scripted_backend.h"
#include "tests/jobs/recording_window_sink.h"

#include "tests/common/test_support.h"

namespace vltest {

// The clients a JobsHarness hands its jobs: those of the test's service
// alive at the moment of each request (none when there is none), so a
// service made after the harness is the one asked.
vl::ISpeechClients& ServiceClients();
// Installs a service's clients there (null: none); the service's own.
void InstallServiceClients(vl::ISpeechClients* clients);

// Installs a scripted backend for local:// and clients that talk to it;
// everything is removed again on destruction.
class ScriptedService {
 public:
  ScriptedService();
  ~ScriptedService();
  vl::ScriptedBackend& backend() { return *backend_; }
  // The jobs' clients from here on ask this backend instead of the script.
  void ServeWith(std::shared_ptr<vl::ISpeechBackend> backend);

  // Synthesis replies of real MP3 audio (a short tone made by ffmpeg).
  void AnswerSynthesisWithAudio(int sampleRate = 16000);
  void PushAudio(int sampleRate = 16000);
  void PushJson(vl::ServiceEndpoint endpoint, const std::string& json, int status = 200);
  void PushRecognized(const std::string& text);
  void PushRecognitionError(int errNo);
  // A reply cut in the middle: a transport failure for the client.
  void PushCut(vl::ServiceEndpoint endpoint);

  std::vector<std::string> SynthesisTexts() const;
  std::vector<int> RecognitionLengths() const;
  size_t TokenRequests() const;

 private:
  std::shared_ptr<vl::ScriptedBackend> backend_;
  std::shared_ptr<vl::ILocalTransport> transport_;  // answers the clients' local:// requests
  vl::SpeechClients clients_;
};

// An MP3 tone of `seconds` at the rate, made once per rate and cached.
std::string ToneMp3(int sampleRate, double seconds = 0.3);

class RecordingPrompter : public vl::IPrompter {
 public:
  int ShowTip(const vl::TipText& tip) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(tip);
    return vl::kTipOk;
  }
  std::vector<vl::TipText> Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  // The first line of each notice shown, in order.
  std::vector<std::string> FirstLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const vl::TipText& tip : shown_) lines.push_back(tip.line1);
    return lines;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<vl::TipText> shown_;
};

// A real list, the real jobs and a dispatcher, as the window has them.
class JobsHarness {
 public:
  // recognizer: chunks go straight to it (the local recognizers), else
  // through ServiceClients().
  explicit JobsHarness(bool localEngine = false, vl::IChunkRecognizer* recognizer = nullptr);
  ~JobsHarness();

  // Adds the files and probes them; returns the probe's outcome.
  vl::CommandOutcome AddAndProbe(const std::vector<std::string>& paths, vl::ConversionMode mode);
  // Runs a list conversion into `outFolder` ("" = next to each source).
  vl::CommandOutcome ConvertList(vl::FormatCode outputKind, const std::string& outFolder = "");
  // Starts a list conversion and returns at once, for a test that stops it
  // on the way; StopList asks for the stop and waits up to `limit` for the
  // conversion's end (false when it did not end).
  void StartConvertList(vl::FormatCode outputKind, const std::string& outFolder);
  bool StopList(std::chrono::milliseconds limit);
  vl::CommandOutcome Preview(int row);
  vl::CommandOutcome ConvertTyped(const std::string& text, vl::FormatCode outputKind, bool preview,
                                  const std::string& outFolder);

  std::vector<int> Sleeps() const;
  std::vector<vl::ItemOutcome> ItemOutcomes() const;

  vl::FileList list;
  RecordingWindowSink sink;
  RecordingPrompter prompter;
  vl::CImgEvtManager* dispatcher() { return dispatcher_.get(); }

 private:
  vl::CommandOutcome RunAndWait(vl::CommandCode code, int argument, bool front);
  void PrepareList(vl::FormatCode outputKind, const std::string& outFolder);

  size_t listsBefore_ = 0;  // conversions ended before StartConvertList

  mutable std::mutex sleepMutex_;
  std::vector<int> sleeps_;
  vl::JobEnvironment env_;
  std::unique_ptr<vl::ConversionJobs> jobs_;
  std::unique_ptr<vl::CImgEvtManager> dispatcher_;
};

// Runs a tool and fails the test unless it exits with 0.
void MustRun(const std::vector<std::string>& argv);
// A mono 16-bit WAV of a sine, `seconds` long, at the rate (sox).
void MakeToneWav(const std::string& path, double seconds, int rate = 16000, int channels = 1);
// ffprobe's value of one entry of the first audio stream ("codec_name", "sample_rate", "channels").
std::string ProbeStream(const std::string& path, const std::string& entry);
}  // namespace vltest
