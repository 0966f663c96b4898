#pragma once
// Everything the window runs on, made once: the engine, the file list, the
// jobs and the dispatcher, with the window's sink and prompter plugged in.
// The one file that knows how the core is put together for the window.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "jobs/command_jobs.h"
#include "jobs/file_list.h"
#include "jobs/img_evt_manager.h"
#include "jobs/job_environment.h"
#include "model/prompter.h"
#include "model/window_sink.h"

namespace vlui {

class WindowSession {
 public:
  // Tests replace the jobs behind the commands; the program uses the real ones.
  using JobsFactory = std::function<std::unique_ptr<vl::ICommandJobs>(const vl::JobEnvironment&)>;

  WindowSession(vl::IWindowSink& sink, vl::IPrompter& prompter, JobsFactory makeJobs = {});
  // Stops and waits (bounded) for the worker before the list goes; see Shutdown.
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  vl::FileList& list() { return *list_; }
  vl::CImgEvtManager& dispatcher() { return *dispatcher_; }

  bool localEngine() const { return local_; }
  // Printable: which engine serves the conversions (no secrets).
  const std::string& engineDescription() const { return description_; }

  // Asks a running job to stop and waits up to `timeout` for the workers.
  // When they are still running then, the list, jobs and dispatcher are
  // left alive on purpose (the process is ending) so that no worker ever
  // touches freed memory. True when everything ended.
  bool Shutdown(std::chrono::milliseconds timeout);
  // Removes every item and its own intermediate files; files of other runs
  // in the shared temporary folder are never touched.
  void RemoveAllItems();

 private:
  std::unique_ptr<vl::FileList> list_;
  std::unique_ptr<vl::ICommandJobs> jobs_;
  std::unique_ptr<vl::CImgEvtManager> dispatcher_;
  std::shared_ptr<void> engine_;  // keeps the engine's recognizers alive
  bool local_ = false;
  std::string description_;
  bool shutDown_ = false;
};

}  // namespace vlui
