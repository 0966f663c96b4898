// AutoUpdate VERSION VERSIONINFO: opens the download page of a newer version
// in the user's web browser and exits. The page is the settings' DownloadUrl;
// the opener is the settings' UrlOpener or xdg-open found on PATH.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/paths.h"
#include "support/settings.h"
#include "update/program_spawn.h"

namespace {

constexpr int kOpenerWaitMs = 20000;

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "AutoUpdate: %s\n", why.c_str());
  return 1;
}

std::string ChooseOpener(const vl::UserSettings& settings, std::string* why) {
  if (!settings.urlOpener.empty()) {
    if (settings.urlOpener[0] != '/') *why = "UrlOpener must be an absolute path: " + settings.urlOpener;
    return settings.urlOpener[0] == '/' ? settings.urlOpener : std::string();
  }
  const char* path = std::getenv("PATH");
  const std::string found = vl::FindExecutableOnPath("xdg-open", path ? path : "");
  if (found.empty()) *why = "xdg-open was not found on PATH; set UrlOpener in the settings";
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !AllDigits(argv[1]) || !AllDigits(argv[2])) {
    std::fprintf(stderr, "usage: AutoUpdate VERSION VERSIONINFO (both decimal digits)\n");
    return 2;
  }
  const std::string settingsPath = vl::GetProgramDataFolder() + "config.ini";
  const vl::UserSettings settings = vl::ReadUserSettings(settingsPath);
  if (settings.downloadUrl.empty()) return Fail("no download page is set (DownloadUrl in " + settingsPath + ")");
  if (!vl::IsWebAddress(settings.downloadUrl)) {
    return Fail("DownloadUrl is not an http or https address: " + settings.downloadUrl);
  }
  std::string why;
  const std::string opener = ChooseOpener(settings, &why);
  if (opener.empty()) return Fail(why);
  // Plain http only to loopback, as for every address the program takes.
  const std::string page = vl::BrowserAddress(settings.downloadUrl);
  const vl::SpawnOutcome started = vl::SpawnProgram(opener, {page});
  if (!started.started) return Fail(started.why);
  // The opener hands the page to the browser and ends; one that stays (a
  // browser in the foreground) is left running.
  const int status = vl::WaitForChild(started.pid, kOpenerWaitMs);
  if (status > 0) return Fail(opener + " could not open the page (exit status " + std::to_string(status) + ")");
  return 0;
}
