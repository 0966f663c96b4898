#pragma once
// A window stand-in for the dispatcher and job tests: it records every
// message in arrival order and lets a test wait for one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/command_codes.h"
#include "model/window_sink.h"

namespace vltest {

struct SinkEvent {
  int message = 0;       // MSG_PROBE_DONE, MSG_COMMAND_DONE, ...
  int a = 0;             // row, or the completion argument
  int b = 0;             // percent, or the command code, or probe ok
  std::string path;      // probe: the work path
  vl::ItemOutcome item;  // item done
  vl::CommandOutcome command;
};

class RecordingWindowSink : public vl::IWindowSink {
 public:
  void OnProbeDone(const std::string& workPath, bool ok) override {
    SinkEvent e;
    e.message = vl::MSG_PROBE_DONE;
    e.b = ok ? 1 : 0;
    e.path = workPath;
    Add(e);
  }
  void OnCommandDone(int argument, int code, const vl::CommandOutcome& outcome) override {
    SinkEvent e;
    e.message = vl::MSG_COMMAND_DONE;
    e.a = argument;
    e.b = code;
    e.command = outcome;
    Add(e);
    if (onCommandDone) onCommandDone(argument, code);
  }
  void OnItemProgress(int row, int percent) override {
    SinkEvent e;
    e.message = vl::MSG_ITEM_PROGRESS;
    e.a = row;
    e.b = percent;
    Add(e);
  }
  void OnItemDone(int row, const vl::ItemOutcome& outcome) override {
    SinkEvent e;
    e.message = vl::MSG_ITEM_DONE;
    e.a = row;
    e.item = outcome;
    Add(e);
  }

  std::vector<SinkEvent> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<SinkEvent> Events(int message) const {
    std::vector<SinkEvent> out;
    for (const SinkEvent& e : Events())
      if (e.message == message) out.push_back(e);
    return out;
  }
  // Waits until `count` completions with `code` have arrived (or time-out).
  bool WaitForCommandDone(vl::CommandCode command, size_t count = 1,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const int code = vl::CodeValue(command);
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      size_t n = 0;
      for (const SinkEvent& e : events_)
        if (e.message == vl::MSG_COMMAND_DONE && e.b == code) ++n;
      return n >= count;
    });
  }

  // Called on the reporting thread after a completion is recorded.
  std::function<void(int argument, int code)> onCommandDone;

 private:
  void Add(const SinkEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SinkEvent> events_;
};

}  // namespace vltest
