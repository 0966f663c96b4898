/*
 * Runs queued commands one at a time on a single worker thread. ProcessNext marks the head entry
 * as started together with a copy of the settings, and WorkerLoop picks it up, runs the matching
 * job, retires the entry by id, reports the completion and calls ProcessNext for the next head.
 * Stops take a separate path: they are pulled out of the queue and answered on whichever thread
 * called ProcessNext. Queue, settings and state flags are guarded by mutex_, which is released
 * before jobs and sinks are called, so both may call back into the dispatcher.
 */
#include "jobs/img_evt_manager.h"

#include <algorithm>
#include <utility>

namespace vl {
namespace {

// Stands in for the window before one is attached, so workers never test
// for a missing sink.
class NullWindowSink final : public IWindowSink {
 public:
  void OnProbeDone(const std::string&, bool) override {}
  void OnCommandDone(int, int, const CommandOutcome&) override {}
  void OnItemProgress(int, int) override {}
  void OnItemDone(int, const ItemOutcome&) override {}
};

// One stateless instance serves every caller; the language makes its first construction
// thread-safe.
NullWindowSink& NoWindow() {
  static NullWindowSink sink;
  return sink;
}

// The argument a completion reports: the row for probes and previews, 0 for
// everything else.
int CompletionArgument(const QueuedCommand& c) {
  return (c.code == CommandCode::kProbe || c.code == CommandCode::kPreviewItem) ? c.argument : 0;
}

// The code a completion reports: the command's own, except that a no-op
// reports 0, as the window has always received it.
int CompletionCode(const QueuedCommand& c) { return c.code == CommandCode::kNoop ? 0 : CodeValue(c.code); }

}  // namespace

// The thread may enter WorkerLoop before this constructor returns. That works because worker_ is
// the last member declared, so the mutex, queue and flags it reads are already built.
CImgEvtManager::CImgEvtManager() : worker_([this] { WorkerLoop(); }) {}

CImgEvtManager::~CImgEvtManager() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so the worker cannot test its wait condition, miss the change and then
    // sleep through the notification.
    shutdown_ = true;
  }
  running_.store(false);
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// The pointer is not owned. Run copies it and uses it after unlocking, so the jobs object must
// outlive any command already started.
void CImgEvtManager::SetJobs(ICommandJobs* jobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_ = jobs;
}

void CImgEvtManager::SetWindowSink(IWindowSink* sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = sink;
}

// Returns the sink with the lock already released: a handler that calls Enqueue or ProcessNext
// would otherwise deadlock on the non-recursive mutex.
IWindowSink& CImgEvtManager::Sink() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sink_ ? *sink_ : NoWindow();
}

void CImgEvtManager::Enqueue(CommandCode code, int32_t argument) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A conversion queued is a conversion wanted: the flag goes up here, under
  // the queue lock, so a stop queued later always wins over it.
  if (IsConversionCommand(code)) running_.store(true);
  queue_.push_back(Entry{nextId_++, QueuedCommand{code, argument}});
}

// The new entry can land ahead of the one now running, which stays in the queue until it is
// retired. With id 5 running, an entry added here as id 6 sits at index 0 and 5 moves to index 1,
// which is why Retire searches by id.
void CImgEvtManager::EnqueueFront(CommandCode code, int32_t argument) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsConversionCommand(code)) running_.store(true);
  queue_.push_front(Entry{nextId_++, QueuedCommand{code, argument}});
}

void CImgEvtManager::HandleStops() {
  int stops = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto isStop = [](const Entry& e) { return e.command.code == CommandCode::kStop; };
    stops = static_cast<int>(std::count_if(queue_.begin(), queue_.end(), isStop));
    if (stops == 0) return;
    running_.store(false);
    // The stop empties the queue of conversions still waiting; the command
    // already started stays until it retires, and probes stay so that files
    // added meanwhile still get their rows filled.
    const uint64_t keep = busy_ ? started_.id : 0;
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [&](const Entry& e) {
                                  // Ids start at 1, so a keep of 0 matches no entry when nothing
                                  // is running.
                                  if (e.id == keep) return false;
                                  return isStop(e) || IsConversionCommand(e.command.code);
                                }),
                 queue_.end());
    idle_.notify_all();
  }
  // Each stop gets its own completion, so two queued stops give two reports. They are already out
  // of the queue, so a handler that calls ProcessNext does not answer them again.
  for (int i = 0; i < stops; ++i) Sink().OnCommandDone(0, CodeValue(CommandCode::kStop), CommandOutcome{});
}

void CImgEvtManager::ProcessNext() {
  // Must come before the lock is taken, since HandleStops locks the same mutex itself.
  HandleStops();
  std::lock_guard<std::mutex> lock(mutex_);
  if (busy_ || queue_.empty() || shutdown_) return;
  busy_ = true;
  started_.id = queue_.front().id;
  started_.command = queue_.front().command;
  // From here on, setter calls affect later commands, not this one.
  started_.settings = settings_;
  startPending_ = true;
  wake_.notify_one();
}

void CImgEvtManager::WorkerLoop() {
  for (;;) {
    Started started;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return startPending_ || shutdown_; });
      if (shutdown_) return;
      // Copied because started_ may be overwritten as soon as Retire clears busy_, while this
      // command is still being reported.
      started = started_;
      startPending_ = false;
      completing_ = true;
    }
    const CommandOutcome outcome = Run(started);
    // Retiring before the report lets a handler's ProcessNext start the next command; with busy_
    // still set that call would do nothing.
    Retire(started.id);
    Sink().OnCommandDone(CompletionArgument(started.command), CompletionCode(started.command), outcome);
    // No one is waiting on wake_ at this point, but startPending_ stays set, so the next pass gets
    // through the wait at once.
    ProcessNext();
    std::lock_guard<std::mutex> lock(mutex_);
    completing_ = false;
    idle_.notify_all();
  }
}

void CImgEvtManager::Retire(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Entry& e) { return e.id == id; });
  // The entry is already gone after a clear, which empties the whole queue; busy_ must still be
  // reset.
  if (it != queue_.end()) queue_.erase(it);
  busy_ = false;
}

CommandOutcome CImgEvtManager::Run(const Started& started) {
  ICommandJobs* jobs = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs = jobs_;
  }
  const QueuedCommand& c = started.command;
  if (c.code == CommandCode::kClear) {
    if (jobs) jobs->ClearList();
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops everything waiting, including commands queued while ClearList ran.
    queue_.clear();
    queue_.shrink_to_fit();
    return CommandOutcome{};
  }
  if (c.code == CommandCode::kProbe) {
    probeWorkers_.fetch_add(1);
    CommandOutcome outcome;
    if (jobs) {
      JobContext ctx(started.settings, Sink(), running_);
      outcome = jobs->ProbeAll(ctx);
    }
    probeWorkers_.fetch_sub(1);
    return outcome;
  }
  if (IsConversionCommand(c.code)) return RunConversion(started, jobs);
  return CommandOutcome{};  // CommandCode::kNoop, and codes nobody queues
}

CommandOutcome CImgEvtManager::RunConversion(const Started& started, ICommandJobs* jobs) {
  jobWorkers_.fetch_add(1);
  CommandOutcome outcome;
  std::string written;
  if (jobs) {
    JobContext ctx(started.settings, Sink(), running_);
    const QueuedCommand& c = started.command;
    if (c.code == CommandCode::kConvertList) outcome = jobs->ConvertList(ctx);
    if (c.code == CommandCode::kPreviewItem) outcome = jobs->PreviewItem(c.argument, ctx);
    if (c.code == CommandCode::kConvertText) outcome = jobs->ConvertText(ctx, &written);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Only ConvertText fills in the path; an empty one leaves the field as it was.
  if (!written.empty()) settings_.textOutput = written;
  // fetch_sub returns the count before the subtraction, so the last worker sees 1 - 1 = 0. The
  // lock is the one Enqueue holds when it raises running_, so a conversion queued now is either
  // seen below or raises the flag afterwards.
  if (jobWorkers_.fetch_sub(1) - 1 <= 0) {
    // The last conversion clears the flag, unless another conversion is
    // already queued and counts on it.
    const bool another = std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) {
      // This command's own entry is still queued, as Retire runs later; counting it would keep the
      // flag up for good.
      return e.id != started.id && IsConversionCommand(e.command.code);
    });
    if (!another) running_.store(false);
  }
  return outcome;
}

bool CImgEvtManager::SetMode(ConversionMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.mode = mode;
  return true;
}

bool CImgEvtManager::SetPreview(bool preview) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.preview = preview;
  return true;
}

bool CImgEvtManager::SetVoice(const std::string& voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.voice = voice;
  return true;
}

bool CImgEvtManager::SetSpeed(const std::string& speed) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.speed = speed;
  return true;
}

bool CImgEvtManager::SetVolume(const std::string& volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.volume = volume;
  return true;
}

bool CImgEvtManager::SetPitch(const std::string& pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.pitch = pitch;
  return true;
}

bool CImgEvtManager::SetDevPid(const std::string& devPid) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.devPid = devPid;
  return true;
}

bool CImgEvtManager::SetLanguage(const std::string& language) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.language = language;
  return true;
}

bool CImgEvtManager::SetSpeechFiles(const SpeechFileOptions& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.speechFiles = options;
  return true;
}

bool CImgEvtManager::SetTextSourceFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.textSourceFile = path;
  return true;
}

bool CImgEvtManager::SetTextOutputFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Shares its field with the path of the last written file, so a later typed-text command starts
  // with that path unless a folder is set again.
  settings_.textOutput = folder;
  return true;
}

bool CImgEvtManager::SetTextOutputStem(const std::string& stem) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.textOutputStem = stem;
  return true;
}

bool CImgEvtManager::SetCueLimits(double maxCueSeconds, int maxLineChars) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both limits change under one lock, so a starting command never copies a new one with an old
  // one.
  settings_.maxCueSeconds = maxCueSeconds;
  settings_.maxLineChars = maxLineChars;
  return true;
}

bool CImgEvtManager::SetOutputKind(FormatCode kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts conversions already inside RunConversion; one merely queued does not block the change
  // and will start with the new kind.
  if (jobWorkers_.load() > 0) return false;
  settings_.outputKind = kind;
  return true;
}

ConversionSettings CImgEvtManager::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

std::string CImgEvtManager::GetTextOutputPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_.textOutput;
}

bool CImgEvtManager::TextSourceInUse(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Compares with the running command's own copy, because the current source may have been changed
  // since it started.
  if (busy_ && started_.command.code == CommandCode::kConvertText && started_.settings.textSourceFile == path)
    return true;
  if (settings_.textSourceFile != path) return false;
  return std::any_of(queue_.begin(), queue_.end(),
                     [](const Entry& e) { return e.command.code == CommandCode::kConvertText; });
}

std::vector<QueuedCommand> CImgEvtManager::QueuedCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<QueuedCommand> out;
  for (const Entry& e : queue_) out.push_back(e.command);
  return out;
}

bool CImgEvtManager::WaitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] {
    // completing_ covers the gap after Retire, when the queue may be empty but OnCommandDone has
    // not returned. Entries queued without a ProcessNext call keep this false until the time-out.
    return queue_.empty() && !busy_ && !startPending_ && !completing_;
  });
}

}  // namespace vl
