#include "support/paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "support/fd.h"
#include "support/settings.h"
#include "support/write_all.h"

namespace vl {
namespace {

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return StripTrailingSlashes(home);
  struct passwd* pw = getpwuid(getuid());
  if (pw && pw->pw_dir && pw->pw_dir[0] == '/') return StripTrailingSlashes(pw->pw_dir);
  return std::string();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: a double-quoted path
// that may start with "$HOME/". Empty when the file or the line is missing.
std::string DesktopFromUserDirs(const std::string& home) {
  std::string config;
  const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
  if (xdgConfig && xdgConfig[0] == '/') {
    config = xdgConfig;
  } else if (!home.empty()) {
    config = home + "/.config";
  } else {
    return std::string();
  }
  std::ifstream in(JoinPath(config, "user-dirs.dirs"));
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (in && std::getline(in, line)) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    std::string value = line.substr(at + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string();
    value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0 && !home.empty()) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') return std::string();
    return StripTrailingSlashes(value);
  }
  return std::string();
}

// The data folders are private whatever the umask; other folders (the
// user's output folders) get what the umask leaves of 0777.
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kUserFolder = 0777;

// What stands where a folder should be made: a file, or a link that leads
// nowhere (to a missing place, or round in a loop).
std::string WhatIsInTheWay(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
    return errno == ELOOP ? "a link loop is in the way" : "a link to a place that does not exist is in the way";
  }
  return "a file of that name is in the way";
}

bool MakeOneFolder(const std::string& path, mode_t mode, std::string* why) {
  if (mkdir(path.c_str(), mode) == 0) {
    // The umask may have taken the owner's bits away; a private folder
    // is still the owner's.
    if (mode == kPrivateFolder) chmod(path.c_str(), mode);
    return true;
  }
  int err = errno;
  if (err == EEXIST && IsFolder(path)) return true;
  if (why) *why = "cannot create folder " + path + ": " + (err == EEXIST ? WhatIsInTheWay(path) : std::strerror(err));
  return false;
}

// Creates the folder and every missing parent with the given mode.
bool MakeFolders(const std::string& folder, mode_t mode, std::string* why) {
  std::string path = StripTrailingSlashes(folder);
  if (path.empty()) {
    if (why) *why = "no folder name";
    return false;
  }
  if (IsFolder(path)) return true;
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string part = path.substr(0, at);
    if (!IsFolder(part) && !MakeOneFolder(part, mode, why)) return false;
  }
  return MakeOneFolder(path, mode, why);
}

// A data folder or settings file left open to others by an older start, a
// copy or an archive is made private again; the credentials live there.
void MakePrivate(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & 077) != 0) chmod(path.c_str(), st.st_mode & 0700);
}

// A settings file that must be (re)written: missing, or our own and empty
// (a start that ran out of room left it so). Anything else is the user's
// and is never written over, not even when it cannot be read now (a mode
// or an owner changed by hand): the keys in it would be lost. A folder or
// device in the way, or an unreadable file, is reported by the check that
// reads it.
bool SettingsFileNeedsWriting(const std::string& path, bool* exists) {
  struct stat st {};
  *exists = lstat(path.c_str(), &st) == 0;
  if (!*exists) return true;
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_size == 0;
}

// The defaults go into a private temporary file beside the settings file,
// which takes the settings name only once it is complete: a full disk
// leaves no settings file at all, never a cut one.
bool WriteSettingsFile(const std::string& path, const std::string& text, std::string* why) {
  bool exists = false;
  if (!SettingsFileNeedsWriting(path, &exists)) return true;
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(mkostemp(&temp[0], O_CLOEXEC));
  if (!fd) {
    if (why) *why = "cannot create settings file " + path + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd.get(), 0600);
  bool written = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  int err = errno;
  if (close(fd.release()) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written) {
    // A missing file is claimed without replacing one another start made
    // meanwhile; an empty one is replaced.
    bool placed = exists ? rename(temp.c_str(), path.c_str()) == 0
                         : link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    err = errno;
    if (placed) {
      unlink(temp.c_str());
      return true;
    }
  }
  unlink(temp.c_str());
  if (why) *why = "cannot write settings file " + path + ": " + std::strerror(err);
  return false;
}

}  // namespace

std::string GetLocalAppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid by its own rules and would put the
  // data folder wherever the process happens to run.
  if (xdg && xdg[0] == '/') return StripTrailingSlashes(xdg);
  std::string home = HomeFolder();
  if (home.empty()) return std::string();
  return home + "/.local/share";
}

std::string GetProgramDataFolder() {
  std::string local = GetLocalAppDataFolder();
  if (local.empty()) return std::string();
  return JoinPath(local, "Vocalith/");
}

std::string GetTempFolder() {
  std::string data = GetProgramDataFolder();
  if (data.empty()) return std::string();
  return data + "temp/";
}

namespace {

// The installed folder at `relative` from the program folder when it is
// there, else the program folder. Both come from the program's own place on
// disk, never from the environment.
std::string InstalledOrProgramFolder(const std::string& programFolder, const char* relative) {
  if (programFolder.empty()) return std::string();
  const std::string installed = programFolder + "/" + relative;
  struct stat st {};
  if (stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  return programFolder;
}

}  // namespace

std::string HelperFolderFor(const std::string& programFolder) {
  return InstalledOrProgramFolder(programFolder, VOCALITH_HELPER_DIR_FROM_BIN);
}

std::string SharedDataFolderFor(const std::string& programFolder) {
  return InstalledOrProgramFolder(programFolder, VOCALITH_DATA_DIR_FROM_BIN);
}

std::string GetHelperFolder() { return HelperFolderFor(GetProgramFolder()); }

std::string GetSharedDataFolder() { return SharedDataFolderFor(GetProgramFolder()); }

std::string GetProgramFolder() {
  std::string buf(256, '\0');
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      std::string folder = FolderOf(buf);
      return StripTrailingSlashes(folder);
    }
    buf.resize(buf.size() * 4);
  }
  return std::string();
}

std::string GetDesktopFolder() {
  std::string home = HomeFolder();
  std::string desktop;
  const char* env = std::getenv("XDG_DESKTOP_DIR");
  if (env && env[0] == '/') desktop = StripTrailingSlashes(env);
  if (desktop.empty()) desktop = DesktopFromUserDirs(home);
  if (desktop.empty() && !home.empty()) desktop = home + "/Desktop";
  if (desktop.empty()) return std::string();
  if (IsFolder(desktop)) return desktop;
  if (mkdir(desktop.c_str(), 0755) == 0 || IsFolder(desktop)) return desktop;
  // Never lose the output: the home folder always exists.
  return home;
}

bool EnsureDataFolders(std::string* why) {
  std::string data = GetProgramDataFolder();
  if (data.empty()) {
    if (why) *why = "no home folder and no XDG_DATA_HOME: the data folder is unknown";
    return false;
  }
  if (!MakeFolders(data, kPrivateFolder, why)) return false;
  MakePrivate(StripTrailingSlashes(data));
  if (!MakeFolders(GetTempFolder(), kPrivateFolder, why)) return false;
  if (!WriteSettingsFile(data + "config.ini", DefaultSettingsText(), why)) return false;
  MakePrivate(data + "config.ini");
  return true;
}

uint64_t GetFreeDiskBytes(const std::string& path) {
  struct statvfs vfs {};
  if (path.empty() || statvfs(path.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

bool DeleteFilesInFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  bool ok = true;
  while (struct dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat: a link is removed itself, its target is never touched.
    std::string path = JoinPath(folder, name);
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) ok = false;
  }
  return ok;
}

int DetectTextBom(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return -1;
  unsigned char head[3] = {0, 0, 0};
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = read(fd.get(), head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return 3;
  if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return 2;
  return 0;
}

std::string FormatFileSize(int64_t bytes) {
  if (bytes < 0) return std::string();
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  double size = static_cast<double>(bytes);
  int unit = 0;
  // GB is the last unit: larger sizes stay in GB (e.g. "2048.00 GB").
  while (size >= 1024.0 && unit < 3) {
    size /= 1024.0;
    ++unit;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %s", size, kUnits[unit]);
  return buf;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// True when a '/'-separated piece of the name is "." or "..".
bool HasDotComponent(const std::string& name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const size_t length = end - start;
    if ((length == 1 || length == 2) && name.compare(start, length, std::string(length, '.')) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A name from outside (a file name, a setting) must not lead out of the
  // folder it is joined to.
  if (HasDotComponent(name)) return std::string();
  size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  std::string rest = name.substr(skip);
  if (folder.empty()) return rest;
  if (folder.back() == '/') return folder + rest;
  return folder + "/" + rest;
}

bool MakeFolderTree(const std::string& folder, std::string* why) { return MakeFolders(folder, kUserFolder, why); }

}  // namespace vl
