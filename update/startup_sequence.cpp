/*
 * Fixes the order of the start-up while the steps object does the work. An accepted update or an
 * already running instance leaves through EarlyExit with code 0, before the temporary folder is
 * cleaned or a window exists.
 */
#include "update/startup_sequence.h"

namespace vl {
namespace {

int LeaveEarly(IStartupSteps& steps) {
  steps.EarlyExit();
  return 0;
}

// True when the updater was started and this process should end.
bool UpdateAccepted(IStartupSteps& steps) {
  // The offer is made only when the check reports an update; declining it continues the start-up.
  if (!steps.CheckForUpdate() || !steps.OfferUpdate()) return false;
  std::string why;
  if (steps.StartUpdater(&why)) return true;
  steps.ShowUpdaterFailed(why);
  return false;
}

}  // namespace

int RunStartup(IStartupSteps& steps) {
  steps.RegisterCrashReporting();
  steps.PrepareToolkit();
  if (UpdateAccepted(steps)) return LeaveEarly(steps);
  if (!steps.ClaimSingleInstance()) {
    steps.HandOverToRunningInstance();
    return LeaveEarly(steps);
  }
  steps.CleanTempFolder();
  steps.CreateMainWindow();
  const LowDiskCheck disk = steps.CheckDisk();
  if (disk.warn) steps.WarnLowDisk(disk);
  const int code = steps.RunMessageLoop();
  steps.Shutdown();
  return code;
}

}  // namespace vl
