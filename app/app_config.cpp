/*
 * Combines the front end's arguments with one settings file into the AppConfig a process runs
 * with, keeping what was wrong with the file as a warning.
 */
#include "app/app_config.h"

namespace vl {

std::chrono::milliseconds AppConfig::HelperTimeout() const {
  // Zero or a negative number means 120 seconds: 45 gives 45000 ms, 0 gives 120000 ms.
  const int seconds = user.helperTimeoutSeconds > 0 ? user.helperTimeoutSeconds : 120;
  return std::chrono::seconds(seconds);
}

AppConfig LoadAppConfig(const std::string& settingsFile, const std::string& engineOverride, int recognitionJobs) {
  AppConfig config;
  config.engineOverride = engineOverride;
  config.recognitionJobs = recognitionJobs;
  if (settingsFile.empty()) {
    // The user's own file was checked when the data folder was prepared.
    const AppInfo& app = GetAppInfo();
    config.settingsPath = app.settingsPath;
    config.warning = app.warning;
  } else {
    config.settingsPath = settingsFile;
    config.warning = CheckSettingsFile(settingsFile);
  }
  config.user = ReadUserSettings(config.settingsPath);
  return config;
}

}  // namespace vl
