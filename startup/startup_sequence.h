#pragma once
// The desktop program's start-up and shutdown order, free of any toolkit:
// the entry point implements the steps, this driver calls them in order and
// takes the early exits, so the order itself can be tested without a window.
#include <string>

#include "startup/low_disk.h"

namespace vl {

class IStartupSteps {
 public:
  virtual ~IStartupSteps() = default;

  // Loads the crash-report component and registers the upload observer.
  virtual void RegisterCrashReporting() = 0;
  // The toolkit: application object, resources, drag and drop.
  virtual void PrepareToolkit() = 0;
  // Starts the update check beside the rest of the start-up; nothing waits
  // for it. When the service reports a newer version, the entry point calls
  // AnswerUpdate on the main thread, while the loop runs.
  virtual void StartUpdateCheck() = 0;
  // The offer ("更新", "下载更新" / "取消"); true when the user accepted.
  virtual bool OfferUpdate() = 0;
  // Starts AutoUpdate with UpdaterArguments(); true only once it has started.
  virtual bool StartUpdater(std::string* why) = 0;
  // Tells the user the updater could not start; the normal start goes on.
  virtual void ShowUpdaterFailed(const std::string& why) = 0;
  // True when this process is the only instance (it now holds the name).
  virtual bool ClaimSingleInstance() = 0;
  // Hands the command line to the running instance and brings it to front.
  virtual void HandOverToRunningInstance() = 0;
  // Deletes the temp folder's files and the run folders whose lock is free.
  virtual void CleanTempFolder() = 0;
  virtual void CreateMainWindow() = 0;
  // The free space of the data folder's file system.
  virtual LowDiskCheck CheckDisk() = 0;
  virtual void WarnLowDisk(const LowDiskCheck& check) = 0;
  // Runs until the main window is destroyed; returns the loop's exit code.
  virtual int RunMessageLoop() = 0;
  // After the loop: window, toolkit, crash reporting, in that order.
  virtual void Shutdown() = 0;
  // After an early exit: what was built so far, crash reporting last.
  virtual void EarlyExit() = 0;
};

// Runs the steps in order and returns the process's exit code: the loop's,
// or 0 after an early exit (another instance running: it gets the command
// line, and this start asks the update service nothing). The temp folder is
// emptied only once this process has won the single-instance check, so a
// second launch never deletes the files of the running one.
int RunStartup(IStartupSteps& steps);

// A newer version was reported: the offer, and when it is accepted the
// updater (its failure told). True when the updater started: the window
// then closes as a close does.
bool AnswerUpdate(IStartupSteps& steps);

}  // namespace vl
