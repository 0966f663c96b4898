/*
 * Implements the toolkit-free steps and owns the crash reporting and the update check behind them.
 * Each is created by its own step and calls back into methods the derived class supplies.
 */
#include "startup/startup_steps_base.h"

#include "support/settings.h"
#include "update/program_spawn.h"
#include "update/update_check.h"

namespace vl {

StartupStepsBase::StartupStepsBase() : StartupStepsBase(DefaultCrashReportingOptions()) {}

StartupStepsBase::StartupStepsBase(CrashReportingOptions crashOptions) : crashOptions_(std::move(crashOptions)) {}

// The derived part is already gone here, so a derived class must release both earlier, while its
// callbacks can still run; releasing them again does nothing.
StartupStepsBase::~StartupStepsBase() {
  StopUpdateCheck();
  ReleaseCrashReporting();
}

void StartupStepsBase::RegisterCrashReporting() {
  crash_ = std::make_unique<CrashReporting>(
      crashOptions_, [this](const std::string& title, const std::string& text) { ShowCrashNotice(title, text); });
}

void StartupStepsBase::StartUpdateCheck() {
  const AppInfo& info = GetAppInfo();
  const std::string url = ReadUserSettings(info.settingsPath).updateUrl;
  // Without a URL update_ stays null and UpdateCheckRunning stays false.
  if (url.empty()) return;
  update_ = std::make_unique<BackgroundUpdateCheck>(url, info,
                                                    [this](const AppInfo& checked) { UpdateAnswered(checked); });
}

void StartupStepsBase::StopUpdateCheck() { update_.reset(); }

// The vl:: picks the free function; the bare name would find this method and recurse.
bool StartupStepsBase::StartUpdater(std::string* why) { return vl::StartUpdater(why); }

LowDiskCheck StartupStepsBase::CheckDisk() { return CheckDataFolderDisk(); }

void StartupStepsBase::ReleaseCrashReporting() { crash_.reset(); }

}  // namespace vl
