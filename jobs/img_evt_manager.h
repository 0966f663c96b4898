#pragma once
// The task dispatcher: a queue of commands run one at a time on a worker
// thread, the user's conversion settings, the running flag and the worker
// counters. Workers report through IWindowSink, synchronously.
//
// Unlike a window-driven design, the dispatcher retires a finished command
// itself: it removes exactly the entry it started (never "whatever sits at
// index 1"), then reports OnCommandDone, then starts the next head. The
// window only queues commands and calls ProcessNext; calling ProcessNext
// again from an OnCommandDone handler is harmless.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/command_codes.h"
#include "jobs/command_jobs.h"
#include "model/file_item.h"
#include "model/window_sink.h"

namespace vl {

class CImgEvtManager {
 public:
  CImgEvtManager();
  // Asks a running job to stop and waits for the worker thread to end.
  ~CImgEvtManager();
  CImgEvtManager(const CImgEvtManager&) = delete;
  CImgEvtManager& operator=(const CImgEvtManager&) = delete;

  // Wiring, done once before the first command.
  void SetJobs(ICommandJobs* jobs);
  void SetWindowSink(IWindowSink* sink);

  // Queue. Any thread may call these.
  void Enqueue(CommandCode code, int32_t argument);
  void EnqueueFront(CommandCode code, int32_t argument);
  // Starts the head entry unless a command is running. A CommandCode::kStop anywhere
  // in the queue is handled at once, even while another command runs.
  void ProcessNext();

  // Settings read by the jobs; each command runs on a copy taken when it
  // starts.
  bool SetMode(ConversionMode mode);
  bool SetPreview(bool preview);
  bool SetVoice(const std::string& voice);
  bool SetSpeed(const std::string& speed);
  bool SetVolume(const std::string& volume);
  bool SetPitch(const std::string& pitch);
  bool SetDevPid(const std::string& devPid);
  bool SetLanguage(const std::string& language);
  bool SetSpeechFiles(const SpeechFileOptions& options);
  bool SetTextSourceFile(const std::string& path);
  bool SetTextOutputFolder(const std::string& folder);
  // The typed text's output name without extension ("" = the window's).
  bool SetTextOutputStem(const std::string& stem);
  bool SetCueLimits(double maxCueSeconds, int maxLineChars);
  // Refused (false, previous kind kept) while a conversion worker lives.
  bool SetOutputKind(FormatCode kind);
  ConversionSettings Settings() const;
  // The typed-text output field: the folder, then the file last written.
  std::string GetTextOutputPath() const;
  // True while a typed-text command still reads `path`: the one running on
  // it, or one queued while it is the current source (a queued command
  // reads the settings of the moment it starts).
  bool TextSourceInUse(const std::string& path) const;

  bool IsRunning() const { return running_.load(); }
  int ActiveJobCount() const { return probeWorkers_.load() + jobWorkers_.load(); }

  // For the window and the tests: what is queued.
  std::vector<QueuedCommand> QueuedCommands() const;
  // Waits until nothing is queued or running; false on time-out. Never
  // called on a window thread.
  bool WaitUntilIdle(std::chrono::milliseconds timeout);

 private:
  struct Entry {
    uint64_t id;
    QueuedCommand command;
  };
  struct Started {
    uint64_t id = 0;
    QueuedCommand command;
    ConversionSettings settings;
  };

  void WorkerLoop();
  CommandOutcome Run(const Started& started);
  CommandOutcome RunConversion(const Started& started, ICommandJobs* jobs);
  void HandleStops();
  void Retire(uint64_t id);
  IWindowSink& Sink();

  mutable std::mutex mutex_;
  std::condition_variable wake_;    // worker: a command was started, or shutdown
  std::condition_variable idle_;    // waiters: the queue drained
  std::deque<Entry> queue_;
  uint64_t nextId_ = 1;
  bool busy_ = false;
  bool startPending_ = false;
  bool completing_ = false;  // a retired command's completion is being reported
  bool shutdown_ = false;
  Started started_;
  ConversionSettings settings_;
  ICommandJobs* jobs_ = nullptr;
  IWindowSink* sink_ = nullptr;

  std::atomic<bool> running_{false};
  std::atomic<int> probeWorkers_{0};
  std::atomic<int> jobWorkers_{0};
  std::thread worker_;
};

}  // namespace vl
