/*
 * Connects the start-up steps to the free functions that do the work, and owns the crash reporting
 * from its registration to its release.
 */
#include "update/startup_steps_base.h"

#include "support/settings.h"
#include "update/program_spawn.h"
#include "update/update_check.h"

namespace vl {

StartupStepsBase::StartupStepsBase() : StartupStepsBase(DefaultCrashReportingOptions()) {}

StartupStepsBase::StartupStepsBase(CrashReportingOptions crashOptions) : crashOptions_(std::move(crashOptions)) {}

StartupStepsBase::~StartupStepsBase() { ReleaseCrashReporting(); }

void StartupStepsBase::RegisterCrashReporting() {
  // The callback holds this, so crash_ must not outlive the object.
  crash_ = std::make_unique<CrashReporting>(
      crashOptions_, [this](const std::string& title, const std::string& text) { ShowCrashNotice(title, text); });
}

bool StartupStepsBase::CheckForUpdate() {
  // The vl:: is needed: the bare name would find this method and recurse without end. StartUpdater
  // below has the same need.
  vl::CheckForUpdate();
  return GetAppInfo().updateAvailable;
}

bool StartupStepsBase::StartUpdater(std::string* why) { return vl::StartUpdater(why); }

LowDiskCheck StartupStepsBase::CheckDisk() { return CheckDataFolderDisk(); }

void StartupStepsBase::ReleaseCrashReporting() { crash_.reset(); }

}  // namespace vl
