#include "crash/crash_reporting.h"

#include "support/paths.h"
#include "support/settings.h"

namespace vl {

std::string GetCrashFolder() {
  const std::string data = GetProgramDataFolder();
  return data.empty() ? std::string() : data + "crashes/";
}

CrashReportingOptions DefaultCrashReportingOptions() {
  const AppInfo& info = GetAppInfo();
  const UserSettings settings = ReadUserSettings(info.settingsPath);
  CrashReportingOptions o;
  o.libraryPath = CCatchHelperDll::DefaultPath();
  o.crashFolder = GetCrashFolder();
  o.version = info.versionInfo + " (" + info.versionText + ")";
  o.upload.logUrl = settings.logUrl;
  o.upload.enabled = settings.crashUpload;
  o.upload.versionInfo = info.versionInfo;
  return o;
}

CrashReporting::CrashReporting(const CrashReportingOptions& options, NoticeFn notice)
    : holder_(notice, options.libraryPath),
      observer_(std::make_unique<CBLLDumpCatchUpload>(options.upload, notice)) {
  IBLLDumpCatchMgr* manager = holder_.Manager();
  if (!manager) return;
  if (!options.crashFolder.empty()) manager->Arm(options.crashFolder.c_str(), options.version.c_str());
  IDumpCatchObserverRegistry* registry = manager->GetObserverRegistry();
  if (registry && registry->RegisterObserver(observer_.get())) registry_ = registry;
}

CrashReporting::~CrashReporting() {
  observer_->CancelUploads();
  if (registry_) registry_->UnregisterObserver(observer_.get());
}

}  // namespace vl
