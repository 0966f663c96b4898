// The dispatcher with small real jobs: files are probed by reading their
// size and "converted" by copying them, so the queue, the flags and the
// messages are exercised without the speech layers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/img_evt_manager.h"
#include "tests/common/test_support.h"
#include "tests/jobs/recording_window_sink.h"

namespace {

using namespace std::chrono_literals;
using vl::CImgEvtManager;
using vltest::RecordingWindowSink;
using vltest::SinkEvent;

// Holds a job until the test opens it; every wait is bounded.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait_for(lock, 10s, [&] { return open_; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, 10s, [&] { return entered_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  bool entered_ = false;
};

// Probes files by their size and converts them by copying into a folder.
class CopyJobs : public vl::ICommandJobs {
 public:
  CopyJobs(std::string outFolder) : out_(std::move(outFolder)) {}

  void Add(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    files_.push_back({path, false});
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_);
    return files_.size();
  }

  vl::CommandOutcome ProbeAll(const vl::JobContext& ctx) override {
    probeRuns++;
    if (probeGate) probeGate->Wait();
    vl::CommandOutcome outcome;
    for (;;) {
      std::string path;
      {
        std::lock_guard<std::mutex> lock(m_);
        for (File& f : files_)
          if (!f.probed) {
            f.probed = true;
            path = f.path;
            break;
          }
      }
      if (path.empty()) break;
      struct stat st;
      const bool ok = stat(path.c_str(), &st) == 0;
      (ok ? outcome.succeeded : outcome.failed)++;
      ctx.sink().OnProbeDone(path, ok);
    }
    return outcome;
  }

  vl::CommandOutcome ConvertList(const vl::JobContext& ctx) override {
    listRuns++;
    seenKind = ctx.settings().outputKind;
    seenVoice = ctx.settings().voice;
    if (listGate) listGate->Wait();
    vl::CommandOutcome outcome;
    const size_t n = Count();
    for (size_t row = 0; row < n; ++row) {
      if (ctx.StopRequested()) break;
      std::string src;
      {
        std::lock_guard<std::mutex> lock(m_);
        src = files_[row].path;
      }
      const std::string dst = out_ + "/" + std::filesystem::path(src).filename().string();
      std::error_code ec;
      std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
      vl::ItemOutcome item;
      item.ok = !ec;
      item.outputPath = item.ok ? dst : "";
      item.error = item.ok ? "" : "cannot read the file";
      (item.ok ? outcome.succeeded : outcome.failed)++;
      ctx.sink().OnItemDone(static_cast<int>(row), item);
    }
    return outcome;
  }

  vl::CommandOutcome PreviewItem(int, const vl::JobContext&) override {
    previewRuns++;
    return vl::CommandOutcome{1, 0};
  }

  vl::CommandOutcome ConvertText(const vl::JobContext& ctx, std::string* written) override {
    textRuns++;
    const std::string out = ctx.settings().textOutput + "/vlconverter.txt";
    vltest::WriteFile(out, "typed");
    *written = out;
    return vl::CommandOutcome{1, 0};
  }

  void ClearList() override {
    std::lock_guard<std::mutex> lock(m_);
    files_.clear();
    clears++;
  }

  Gate* probeGate = nullptr;
  Gate* listGate = nullptr;
  std::atomic<int> probeRuns{0}, listRuns{0}, previewRuns{0}, textRuns{0}, clears{0};
  std::atomic<vl::FormatCode> seenKind{vl::FormatCode::kUnsupported};
  std::string seenVoice;

 private:
  struct File {
    std::string path;
    bool probed;
  };
  std::mutex m_;
  std::vector<File> files_;
  std::string out_;
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : jobs(dir.path()) {
    dispatcher.SetJobs(&jobs);
    dispatcher.SetWindowSink(&sink);
  }
  std::string AddFile(const std::string& name, bool exists = true) {
    const std::string path = src.file(name);
    if (exists) vltest::WriteFile(path, "content of " + name);
    jobs.Add(path);
    return path;
  }
  // One file added and its probe started, held in the job by the gate.
  bool ProbeHeldBy(Gate& gate) {
    jobs.probeGate = &gate;
    AddFile("a.txt");
    dispatcher.Enqueue(vl::CommandCode::kProbe, 0);
    dispatcher.ProcessNext();
    return gate.WaitEntered();
  }
  std::vector<vl::CommandCode> CompletedCodes() {
    std::vector<vl::CommandCode> codes;
    for (const SinkEvent& e : sink.Events(vl::MSG_COMMAND_DONE)) codes.push_back(static_cast<vl::CommandCode>(e.b));
    return codes;
  }

  vltest::TempDir dir, src;
  CopyJobs jobs;
  RecordingWindowSink sink;
  CImgEvtManager dispatcher;  // last: destroyed first, while jobs and sink live
};

TEST_F(DispatcherTest, ConversionQueuedDuringAProbeRunsOnceAfterIt) {
  Gate probe;
  ASSERT_TRUE(ProbeHeldBy(probe));

  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();  // the probe is busy: the conversion waits in front
  auto queued = dispatcher.QueuedCommands();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].code, vl::CommandCode::kConvertList);
  EXPECT_EQ(queued[1].code, vl::CommandCode::kProbe);
  EXPECT_EQ(jobs.listRuns, 0);

  probe.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertList));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.probeRuns, 1);
  EXPECT_EQ(jobs.listRuns, 1);
  EXPECT_EQ(CompletedCodes(), (std::vector<vl::CommandCode>{vl::CommandCode::kProbe, vl::CommandCode::kConvertList}));
}

// Start pressed while probes wait, then a file dropped during the
// conversion: every probe runs, and the conversion runs exactly once.
TEST_F(DispatcherTest, FileDroppedDuringAFrontInsertedConversionKeepsItsProbe) {
  Gate firstProbe, list;
  ASSERT_TRUE(ProbeHeldBy(firstProbe));
  AddFile("b.txt");
  dispatcher.Enqueue(vl::CommandCode::kProbe, 1);
  jobs.listGate = &list;
  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();
  jobs.probeGate = nullptr;
  firstProbe.Open();
  ASSERT_TRUE(list.WaitEntered());

  AddFile("c.txt");
  dispatcher.Enqueue(vl::CommandCode::kProbe, 2);
  dispatcher.ProcessNext();
  auto queued = dispatcher.QueuedCommands();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].code, vl::CommandCode::kConvertList);

  list.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kProbe, 3));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.listRuns, 1);
  EXPECT_EQ(CompletedCodes(), (std::vector<vl::CommandCode>{vl::CommandCode::kProbe, vl::CommandCode::kConvertList,
                                                vl::CommandCode::kProbe, vl::CommandCode::kProbe}));
  EXPECT_EQ(sink.Events(vl::MSG_PROBE_DONE).size(), 3u);
}

TEST_F(DispatcherTest, OneProbeWorkerProbesFilesAddedQuickly) {
  Gate probe;
  jobs.probeGate = &probe;
  for (int i = 0; i < 3; ++i) {
    AddFile("f" + std::to_string(i) + ".txt");
    dispatcher.Enqueue(vl::CommandCode::kProbe, i);
    dispatcher.ProcessNext();
  }
  ASSERT_TRUE(probe.WaitEntered());
  EXPECT_EQ(dispatcher.ActiveJobCount(), 1);
  probe.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kProbe, 3));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));

  const auto events = sink.Events();
  ASSERT_EQ(events.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(events[i].message, vl::MSG_PROBE_DONE) << i;
  const auto done = sink.Events(vl::MSG_COMMAND_DONE);
  ASSERT_EQ(done.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(done[i].a, i) << "a probe completes with its own row";
    EXPECT_EQ(done[i].command.succeeded, i == 0 ? 3 : 0);
  }
  EXPECT_EQ(dispatcher.ActiveJobCount(), 0);
}

TEST_F(DispatcherTest, SettingsChangedDuringAConversionDoNotReachIt) {
  Gate list;
  jobs.listGate = &list;
  AddFile("a.txt");
  ASSERT_TRUE(dispatcher.SetOutputKind(vl::FormatCode::kWav));
  dispatcher.SetVoice("3");
  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();
  ASSERT_TRUE(list.WaitEntered());

  EXPECT_FALSE(dispatcher.SetOutputKind(vl::FormatCode::kAmr)) << "refused while a job runs";
  EXPECT_EQ(dispatcher.Settings().outputKind, vl::FormatCode::kWav);
  dispatcher.SetVoice("1");  // accepted, but only for later commands
  list.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertList));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.seenKind, vl::FormatCode::kWav);
  EXPECT_EQ(jobs.seenVoice, "3");
  EXPECT_TRUE(dispatcher.SetOutputKind(vl::FormatCode::kAmr));
}

TEST_F(DispatcherTest, ListCompletionCarriesTheOutcomeAfterEveryItem) {
  AddFile("a.txt");
  AddFile("missing.txt", false);
  AddFile("c.txt");
  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  EXPECT_TRUE(dispatcher.IsRunning());
  dispatcher.ProcessNext();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertList));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));

  const auto events = sink.Events();
  ASSERT_EQ(events.size(), 4u);
  const bool expectOk[] = {true, false, true};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(events[row].message, vl::MSG_ITEM_DONE);
    EXPECT_EQ(events[row].a, row);
    EXPECT_EQ(events[row].item.ok, expectOk[row]) << row;
  }
  EXPECT_EQ(events[3].message, vl::MSG_COMMAND_DONE);
  EXPECT_EQ(events[3].a, 0);
  EXPECT_EQ(events[3].command.succeeded, 2);
  EXPECT_EQ(events[3].command.failed, 1);
  EXPECT_FALSE(dispatcher.IsRunning()) << "the last conversion clears the flag";
}

TEST_F(DispatcherTest, StopPassesARunningConversionAndEmptiesTheQueue) {
  Gate list;
  jobs.listGate = &list;
  AddFile("a.txt");
  AddFile("b.txt");
  dispatcher.EnqueueFront(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();
  ASSERT_TRUE(list.WaitEntered());
  dispatcher.Enqueue(vl::CommandCode::kConvertText, -1);
  dispatcher.Enqueue(vl::CommandCode::kProbe, 1);
  dispatcher.Enqueue(vl::CommandCode::kStop, 0);
  dispatcher.ProcessNext();

  EXPECT_FALSE(dispatcher.IsRunning());
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kStop));
  auto queued = dispatcher.QueuedCommands();
  ASSERT_EQ(queued.size(), 2u) << "the running conversion and the probe stay";
  EXPECT_EQ(queued[0].code, vl::CommandCode::kConvertList);
  EXPECT_EQ(queued[1].code, vl::CommandCode::kProbe);

  list.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kProbe));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.listRuns, 1);
  EXPECT_EQ(jobs.textRuns, 0) << "a conversion waiting behind a stop never starts";
  EXPECT_TRUE(sink.Events(vl::MSG_ITEM_DONE).empty()) << "the job saw the stop before its first file";
  EXPECT_EQ(CompletedCodes(), (std::vector<vl::CommandCode>{vl::CommandCode::kStop, vl::CommandCode::kConvertList, vl::CommandCode::kProbe}));
}

TEST_F(DispatcherTest, CommandsThatCompleteAtOnce) {
  // A no-op reports code 0, the value of a probe.
  struct Case {
    vl::CommandCode code;
    vl::CommandCode reported;
  } cases[] = {{vl::CommandCode::kNoop, vl::CommandCode::kProbe},
               {vl::CommandCode::kClear, vl::CommandCode::kClear},
               {vl::CommandCode::kStop, vl::CommandCode::kStop}};
  for (const Case& c : cases) {
    RecordingWindowSink local;
    dispatcher.SetWindowSink(&local);
    dispatcher.Enqueue(c.code, 0);
    dispatcher.ProcessNext();
    ASSERT_TRUE(local.WaitForCommandDone(c.reported)) << vl::CodeValue(c.code);
    ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
    const auto events = local.Events();
    ASSERT_EQ(events.size(), 1u) << vl::CodeValue(c.code);
    EXPECT_EQ(events[0].a, 0);
    dispatcher.SetWindowSink(&sink);
  }
  EXPECT_EQ(jobs.clears, 1);
}

TEST_F(DispatcherTest, ClearEmptiesTheListAndTheQueue) {
  Gate probe;
  ASSERT_TRUE(ProbeHeldBy(probe));
  dispatcher.Enqueue(vl::CommandCode::kClear, 0);
  dispatcher.Enqueue(vl::CommandCode::kProbe, 1);
  dispatcher.Enqueue(vl::CommandCode::kPreviewItem, 0);
  probe.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kClear));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.Count(), 0u);
  EXPECT_TRUE(dispatcher.QueuedCommands().empty());
  EXPECT_EQ(jobs.previewRuns, 0);
  EXPECT_EQ(CompletedCodes(), (std::vector<vl::CommandCode>{vl::CommandCode::kProbe, vl::CommandCode::kClear}));
}

TEST_F(DispatcherTest, TypedTextOutputPathAndPreviewRow) {
  dispatcher.SetTextOutputFolder(dir.path());
  dispatcher.Enqueue(vl::CommandCode::kConvertText, -1);
  dispatcher.Enqueue(vl::CommandCode::kPreviewItem, 4);
  dispatcher.ProcessNext();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kPreviewItem));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(dispatcher.GetTextOutputPath(), dir.file("vlconverter.txt"));
  const auto done = sink.Events(vl::MSG_COMMAND_DONE);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].b, vl::CodeValue(vl::CommandCode::kConvertText));
  EXPECT_EQ(done[0].a, 0);
  EXPECT_EQ(done[1].b, vl::CodeValue(vl::CommandCode::kPreviewItem));
  EXPECT_EQ(done[1].a, 4);
}

// A second conversion queued while the first runs keeps the running flag
// up: the first one's end must not switch it off under the second.
TEST_F(DispatcherTest, RunningFlagSurvivesUntilTheLastQueuedConversion) {
  Gate list;
  jobs.listGate = &list;
  AddFile("a.txt");
  dispatcher.Enqueue(vl::CommandCode::kConvertList, -1);
  dispatcher.ProcessNext();
  ASSERT_TRUE(list.WaitEntered());
  dispatcher.Enqueue(vl::CommandCode::kConvertList, -1);
  jobs.listGate = nullptr;
  list.Open();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kConvertList, 2));
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  const auto items = sink.Events(vl::MSG_ITEM_DONE);
  ASSERT_EQ(items.size(), 2u) << "both conversions converted the file";
  EXPECT_FALSE(dispatcher.IsRunning());
}

// The window may call ProcessNext from its completion handler, as it did
// with a window-driven queue; nothing runs twice.
TEST_F(DispatcherTest, ProcessNextFromTheCompletionHandlerIsHarmless) {
  sink.onCommandDone = [&](int, int) { dispatcher.ProcessNext(); };
  AddFile("a.txt");
  dispatcher.Enqueue(vl::CommandCode::kProbe, 0);
  dispatcher.Enqueue(vl::CommandCode::kConvertList, -1);
  dispatcher.Enqueue(vl::CommandCode::kNoop, 0);
  dispatcher.ProcessNext();
  ASSERT_TRUE(sink.WaitForCommandDone(vl::CommandCode::kProbe, 2)) << "the no-op reports 0, as a probe";
  ASSERT_TRUE(dispatcher.WaitUntilIdle(5s));
  EXPECT_EQ(jobs.probeRuns, 1);
  EXPECT_EQ(jobs.listRuns, 1);
  EXPECT_EQ(CompletedCodes(), (std::vector<vl::CommandCode>{vl::CommandCode::kProbe, vl::CommandCode::kConvertList, vl::CommandCode::kProbe}));
}

// A dispatcher going away while a job runs asks it to stop and waits.
TEST(DispatcherLifetime, DestructionStopsARunningJob) {
  struct SlowJobs : CopyJobs {
    SlowJobs() : CopyJobs("/nonexistent") {}
    vl::CommandOutcome ConvertList(const vl::JobContext& ctx) override {
      started = true;
      // Runs until stopped, up to a guard that only a hang reaches.
      for (int i = 0; i < 6000 && !ctx.StopRequested(); ++i) std::this_thread::sleep_for(10ms);
      stopped = ctx.StopRequested();
      return {};
    }
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
  } jobs;
  RecordingWindowSink sink;
  {
    CImgEvtManager dispatcher;
    dispatcher.SetJobs(&jobs);
    dispatcher.SetWindowSink(&sink);
    dispatcher.Enqueue(vl::CommandCode::kConvertList, -1);
    dispatcher.ProcessNext();
    // The job must be running when the dispatcher goes: a command dropped
    // before its worker started is a different (and also sound) story.
    for (int i = 0; i < 500 && !jobs.started; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(jobs.started);
  }
  EXPECT_TRUE(jobs.stopped) << "the job ran to its end: the dispatcher never asked it to stop";
}

}  // namespace
