#pragma once
// A small disk of its own for tests of full and read-only disks: a tmpfs
// mounted on a fresh folder (needs root, as in CI) and unmounted, with its
// folder removed, when the object goes away. Where mounting is not allowed
// the test skips with the reason.
#include <string>

namespace vltest {

class SmallDisk {
 public:
  // `bytes` of room (rounded up to whole pages by the kernel); readOnly
  // mounts it read-only; inodes > 0 caps the number of files and folders
  // (the root folder counts).
  explicit SmallDisk(size_t bytes, bool readOnly = false, int inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why it could not be mounted ("" when mounted).
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string problem_;
  bool mounted_ = false;
};

}  // namespace vltest

// Skips the current test when the disk could not be mounted.
#define VL_NEED_SMALL_DISK(disk)                                                   \
  do {                                                                             \
    if (!(disk).mounted()) GTEST_SKIP() << "no small test disk: " << (disk).problem(); \
  } while (0)
