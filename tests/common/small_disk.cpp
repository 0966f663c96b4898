/*
 * Makes a uniquely named folder and mounts a tmpfs on it, noting the reason in problem_ if either
 * step fails; the destructor then takes down what was set up.
 */
#include "tests/common/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vltest {

SmallDisk::SmallDisk(size_t bytes, bool readOnly, int inodes) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vl-disk-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    problem_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = name.data();
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (mount("tmpfs", path_.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    problem_ = std::string("mounting a tmpfs failed (") + std::strerror(errno) + "; run as root)";
    rmdir(path_.c_str());
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unhooks the disk even while files on it are open, so the folder can be removed
  // next.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

}  // namespace vltest
