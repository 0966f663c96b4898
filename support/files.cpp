/*
 * Each helper queries the file system afresh and keeps no state.
 */
#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vl {

int64_t RegularFileBytes(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

void RemoveFileQuietly(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link stays, even one to a regular file.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  unlink(path.c_str());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // Inode numbers are unique only within one device, so both must match.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace vl
