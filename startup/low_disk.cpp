/*
 * Measures the free space of the file system holding a folder, decides whether to warn and builds
 * the notice's text. CheckLowDisk turns the query's answer into bytes, which IsLowOnDisk judges
 * through LowDiskUnits. The place is found apart from the query, so a failed query still names
 * one.
 */
#include "startup/low_disk.h"

#include <sys/stat.h>

#include <limits>

#include "support/paths.h"

namespace vl {
namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "/" is also the answer for a name without a slash, so the walk in MountPointOf is sure to end.
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Walks up from the folder while the parent lies on the same device; falls
// back to the folder itself when it cannot be read.
std::string MountPointOf(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0) return folder;
  while (folder != "/") {
    // With /home on its own device, /home/u/data climbs to /home and stops there, since "/" has
    // another st_dev.
    const std::string parent = ParentOf(folder);
    struct stat up {};
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    folder = parent;
  }
  return folder;
}

std::string WithPlace(const char* before, const std::string& place, const char* after) {
  return std::string(before) + place + after;
}

}  // namespace

// 2,122,317,824 >> 9 is 4,145,152, divided by 2024 is 2048, and >> 10 gives 2: no warning. One
// byte less gives 2047 and then 1, which warns.
int32_t LowDiskUnits(uint64_t freeBytes) {
  // (2 * n) >> 10 == n >> 9 for every n, without the doubling overflowing.
  const uint64_t units = ((freeBytes >> 9) / 2024) >> 10;
  const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(units > most ? most : units);
}

bool IsLowOnDisk(uint64_t freeBytes) { return LowDiskUnits(freeBytes) <= 1; }

LowDiskCheck CheckLowDisk(const std::string& folder, StatvfsFn query) {
  LowDiskCheck check;
  struct statvfs vfs {};
  if (!folder.empty() && query && query(folder.c_str(), &vfs) == 0) {
    const uint64_t blocks = vfs.f_bavail, size = vfs.f_frsize;
    // A product past 64 bits is held at UINT64_MAX, as a wrapped one could look like a nearly full
    // disk. The size test also keeps the division from zero.
    check.freeBytes = size != 0 && blocks > UINT64_MAX / size ? UINT64_MAX : blocks * size;
  }
  check.warn = IsLowOnDisk(check.freeBytes);
  check.place = MountPointOf(folder);
  return check;
}

LowDiskCheck CheckDataFolderDisk() { return CheckLowDisk(GetProgramDataFolder()); }

std::string LowDiskLine1(const std::string& place) { return WithPlace("磁盘( ", place, " )剩余空间过小！"); }

std::string LowDiskLine2(const std::string& place) {
  return WithPlace("请及时清理磁盘( ", place, " )，避免影响程序的正常运行!");
}

}  // namespace vl
