#pragma once
// The start-up's question to the update service, and the updater's command
// line.
#include <atomic>
#include <string>

#include "support/settings.h"

namespace vl {

// The address asked: updateUrl + ("?" or "&") + "version_information=" +
// versionInfo. "" when updateUrl is empty or is no http/https address; a
// plain "http://" address is raised to "https://" unless it is loopback.
std::string UpdateRequestUrl(const std::string& updateUrl, const std::string& versionInfo);

// One GET through ServiceHttp (8 s to connect, 10 s in all) and the reply
// applied to the record's update fields. An empty updateUrl makes no request.
// True when a reply with update information was applied; a failed transfer,
// a reply that is no JSON or whose "errno" is not 1000 change nothing. A
// set `stop` ends the request within about a second.
bool CheckForUpdate(const std::string& updateUrl, AppInfo& info, const std::atomic<bool>* stop = nullptr);

// The process-wide check: the settings' UpdateUrl into GetMutableAppInfo().
// Call on the main thread (the window's start runs its check beside the
// start-up instead: background_update_check.h).
bool CheckForUpdate();

// versionNumber + " " + versionInfo, e.g. "224 430224001".
std::string UpdaterArguments(const AppInfo& info);
std::string UpdaterArguments();

}  // namespace vl
