/*
 * Calls the start-up steps in order, with one early way out when another instance holds the name,
 * and handles the answer to an update offer.
 */
#include "startup/startup_sequence.h"

namespace vl {
namespace {

int LeaveEarly(IStartupSteps& steps) {
  steps.EarlyExit();
  return 0;
}

}  // namespace

// False covers a declined offer and a failed updater alike; in both cases the program keeps
// running.
bool AnswerUpdate(IStartupSteps& steps) {
  if (!steps.OfferUpdate()) return false;
  std::string why;
  if (steps.StartUpdater(&why)) return true;
  steps.ShowUpdaterFailed(why);
  return false;
}

int RunStartup(IStartupSteps& steps) {
  steps.RegisterCrashReporting();
  steps.PrepareToolkit();
  if (!steps.ClaimSingleInstance()) {
    steps.HandOverToRunningInstance();
    return LeaveEarly(steps);
  }
  steps.StartUpdateCheck();
  steps.CleanTempFolder();
  steps.CreateMainWindow();
  const LowDiskCheck disk = steps.CheckDisk();
  if (disk.warn) steps.WarnLowDisk(disk);
  // Kept in a local because Shutdown must still run before the code is returned.
  const int code = steps.RunMessageLoop();
  steps.Shutdown();
  return code;
}

}  // namespace vl
