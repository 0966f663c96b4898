#pragma once
// The toolkit-free steps of the start-up, for the entry point to derive
// from: crash reporting, the update check, the updater and the disk check.
// The entry point adds the toolkit, the dialogs, the single instance and
// the window.
#include <memory>
#include <string>

#include "crash/crash_reporting.h"
#include "startup/startup_sequence.h"
#include "update/background_update_check.h"

namespace vl {

class StartupStepsBase : public IStartupSteps {
 public:
  // The crash-report options default to the program's own (helper folder,
  // data folder, settings).
  StartupStepsBase();
  explicit StartupStepsBase(CrashReportingOptions crashOptions);
  ~StartupStepsBase() override;

  void RegisterCrashReporting() override;
  // The settings' UpdateUrl asked on a thread of its own, for a copy of the
  // process-wide record; an answer goes to UpdateAnswered.
  void StartUpdateCheck() override;
  bool StartUpdater(std::string* why) override;
  LowDiskCheck CheckDisk() override;
  // True while the start-up's update check waits for its answer.
  bool UpdateCheckRunning() const { return update_ && update_->Running(); }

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
  // On the check's thread, with what it found: post it to the main thread,
  // take the fields into the record there (TakeUpdateFields) and call
  // AnswerUpdate. Return without waiting for it.
  virtual void UpdateAnswered(const AppInfo& checked) = 0;
  // Ends a check still running and waits for it: before Shutdown and
  // EarlyExit end what it posts to.
  void StopUpdateCheck();

 private:
  CrashReportingOptions crashOptions_;
  std::unique_ptr<CrashReporting> crash_;
  std::unique_ptr<BackgroundUpdateCheck> update_;
};

}  // namespace vl
