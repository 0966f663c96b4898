#pragma once
// The toolkit-free steps of the start-up, for the entry point to derive
// from: crash reporting, the update check, the updater and the disk check.
// The entry point adds the toolkit, the dialogs, the single instance and
// the window.
#include <memory>
#include <string>

#include "update/crash_reporting.h"
#include "update/startup_sequence.h"

namespace vl {

class StartupStepsBase : public IStartupSteps {
 public:
  // The crash-report options default to the program's own (helper folder,
  // data folder, settings).
  StartupStepsBase();
  explicit StartupStepsBase(CrashReportingOptions crashOptions);
  ~StartupStepsBase() override;

  void RegisterCrashReporting() override;
  // The update check into the process-wide record; true when it holds a
  // newer version (from this check or an earlier one).
  bool CheckForUpdate() override;
  bool StartUpdater(std::string* why) override;
  LowDiskCheck CheckDisk() override;

 protected:
  // A notice with an OK button ("提示" or "错误" as its title, the text as
  // plain text). Loading failures come on the main thread during
  // RegisterCrashReporting: show them modally and return once closed.
  // Upload answers come from the component's thread: post them to the
  // user-interface thread and return at once, never waiting for it.
  virtual void ShowCrashNotice(const std::string& title, const std::string& text) = 0;
  // Ends a running upload and unregisters the observer: the last step of
  // Shutdown and EarlyExit.
  void ReleaseCrashReporting();
  bool CrashReportingActive() const { return crash_ && crash_->active(); }

 private:
  CrashReportingOptions crashOptions_;
  std::unique_ptr<CrashReporting> crash_;
};

}  // namespace vl
