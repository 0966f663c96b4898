#include "engine/models/models_folder.h"

#include <cstdlib>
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

std::string ExpandHome(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (path.rfind("~/", 0) == 0 && home && *home == '/') return JoinPath(home, path.substr(2));
  return path;
}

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

}  // namespace vl
