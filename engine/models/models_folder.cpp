/*
 * Picks the models folder and explains why a folder can't be used. ResolveModelsFolder tries the
 * command line, then the settings file, then the program's data folder, and ModelsFolderProblem
 * checks a chosen folder separately. Nothing is created or remembered between calls.
 */
#include "engine/models/models_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/paths.h"

namespace vl {
namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Just a leading "~/" is expanded, and only if HOME is an absolute path; "~" alone or "~name/" is
// returned unchanged.
std::string ExpandHome(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (path.rfind("~/", 0) == 0 && home && *home == '/') return JoinPath(home, path.substr(2));
  return path;
}

// "/data//" becomes "/data", while "/" itself is kept.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ModelsFolderSetting(const std::string& settingsPath) {
  std::ifstream in(settingsPath);
  std::string line;
  bool inApp = false;
  while (in && std::getline(in, line)) {
    line = Trim(line);
    if (!line.empty() && line[0] == '[') {
      inApp = line == "[App]";
      continue;
    }
    if (!inApp) continue;
    // The first '=' splits the line, so the value may contain others. The first ModelsFolder line
    // in [App] decides, even when its value is empty.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != "ModelsFolder") continue;
    return ExpandHome(Trim(line.substr(eq + 1)));
  }
  return "";
}

std::string ResolveModelsFolder(const std::string& commandLineFolder, const std::string& settingsPath) {
  if (!commandLineFolder.empty()) return WithoutTrailingSlash(ExpandHome(commandLineFolder));
  const std::string setting = settingsPath.empty() ? "" : ModelsFolderSetting(settingsPath);
  if (!setting.empty()) return WithoutTrailingSlash(setting);
  return GetProgramDataFolder() + "models";
}

std::string ModelsFolderProblem(const std::string& folder) {
  const std::string what = "the models folder " + folder;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return "cannot reach " + what + ": " + std::strerror(errno);
  }
  // stat follows the link and overwrites st, so the folder test below judges the target.
  if (S_ISLNK(st.st_mode) && stat(folder.c_str(), &st) != 0) {
    // Saved now, because readlink may change errno.
    const int err = errno;
    if (err == ELOOP) return what + " is a link loop";
    char target[PATH_MAX] = {0};
    // readlink adds no terminating zero, so the length n sets the end of the text.
    const ssize_t n = readlink(folder.c_str(), target, sizeof target - 1);
    const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
    if (err == ENOENT) return what + " is a link to " + to + ", which does not exist";
    return "cannot reach " + what + " (a link to " + to + "): " + std::strerror(err);
  }
  if (!S_ISDIR(st.st_mode)) return what + " is a file, not a folder";
  if (access(folder.c_str(), X_OK) != 0) return "cannot enter " + what + ": " + std::strerror(errno);
  return "";
}

}  // namespace vl
