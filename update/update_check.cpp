#include "update/update_check.h"

#include "cloud/http_text.h"
#include "cloud/service_endpoints.h"
#include "cloud/service_http.h"
#include "cloud/web_address.h"
#include "update/update_reply.h"

namespace vl {

std::string UpdateRequestUrl(const std::string& updateUrl, const std::string& versionInfo) {
  // The rule every address follows: "HtTp://127.0.0.1" is the loopback
  // service, as it is for the speech service.
  const WebAddress checked = CheckWebAddress(updateUrl.substr(0, updateUrl.find('#')), "UpdateUrl");
  if (!checked.problem.empty()) return "";
  const std::string& url = checked.url;
  const char* joint = url.find('?') == std::string::npos ? "?" : "&";
  return url + joint + "version_information=" + EscapeComponent(versionInfo);
}

bool CheckForUpdate(const std::string& updateUrl, AppInfo& info, const std::atomic<bool>* stop) {
  const std::string url = UpdateRequestUrl(updateUrl, info.versionInfo);
  if (url.empty()) return false;
  std::string reply;
  ServiceHttp().Fetch(url, reply, stop);  // a failed transfer leaves a reply that does not parse
  return ApplyUpdateReply(reply, info);
}

bool CheckForUpdate() {
  AppInfo& info = GetMutableAppInfo();
  return CheckForUpdate(ReadUserSettings(info.settingsPath).updateUrl, info);
}

std::string UpdaterArguments(const AppInfo& info) { return info.versionNumber + " " + info.versionInfo; }

std::string UpdaterArguments() { return UpdaterArguments(GetAppInfo()); }

}  // namespace vl
