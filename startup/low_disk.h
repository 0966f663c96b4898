#pragma once
// The start-up's warning when the data folder's file system is nearly full.
#include <sys/statvfs.h>

#include <cstdint>
#include <string>

namespace vl {

// Free bytes below this warn (2,122,317,823 warns, 2,122,317,824 does not).
constexpr uint64_t kLowDiskThresholdBytes = 2122317824ull;

// The warning's measure of free space: the byte count doubled, shifted right
// by 10, divided by 2024, shifted right by 10. Counts too large for an int
// give INT32_MAX rather than wrapping into a small (warning) value.
int32_t LowDiskUnits(uint64_t freeBytes);
// True when LowDiskUnits is at most 1.
bool IsLowOnDisk(uint64_t freeBytes);

using StatvfsFn = int (*)(const char* path, struct statvfs* out);

struct LowDiskCheck {
  bool warn = false;
  uint64_t freeBytes = 0;  // f_bavail * f_frsize; 0 when unreadable
  std::string place;       // what the notice names: the mount point of the folder
};

// Reads the free space of the file system holding `folder` (space an
// unprivileged user may fill). A query that fails counts as 0 bytes, which
// warns. `query` is statvfs(3) unless a test gives another.
LowDiskCheck CheckLowDisk(const std::string& folder, StatvfsFn query = &::statvfs);

// CheckLowDisk on the program's data folder.
LowDiskCheck CheckDataFolderDisk();

// The two lines of the notice (title "提示", buttons "确定" and "取消"), with
// `place` in both.
std::string LowDiskLine1(const std::string& place);
std::string LowDiskLine2(const std::string& place);

}  // namespace vl
