#include "jobs/item_files.h"

#include <sys/stat.h>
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

}  // namespace vl
