#include "jobs/item_files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vl {

void RemoveIfPresent(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FolderIsFull(const std::string& folder) {
  // Below this, any intermediate of a recording or an output may not fit;
  // a write that failed for lack of room leaves about this much behind
  // once its partial file is removed.
  constexpr unsigned long long kRoomBytes = 1 << 20;
  struct statvfs fs;
  if (folder.empty() || statvfs(folder.c_str(), &fs) != 0) return false;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoomBytes;
}

}  // namespace vl
