/*
 * Mounts a size-limited tmpfs on a new temporary folder, so that tests can meet a really full
 * disk. The constructor reports failure through mounted() and why() instead of throwing, and
 * callers check mounted() before relying on the size limit. Fill and Free work through one filler
 * file at a fixed name.
 */
#include "tests/cli/scratch_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vltest {
namespace {
const char kFiller[] = "/.vltest-filler";

// Mounts made in a mount namespace of this process's own vanish with it,
// even when the test is killed before its destructors run.
void PrivateMounts() {
  // A static initialiser runs this once per process. Making the tree private keeps later mounts
  // from propagating back to the parent namespace. If either call fails, the constructor still
  // tries its mount.
  static const bool once = [] {
    if (unshare(CLONE_NEWNS) != 0) return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  (void)once;
}
}  // namespace

ScratchDisk::ScratchDisk(size_t bytes) {
  std::string dir = (std::filesystem::temp_directory_path() / "vltest-disk-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    why_ = std::string("cannot make a folder: ") + std::strerror(errno);
    return;
  }
  path_ = dir;
  PrivateMounts();
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "; needs root or CAP_SYS_ADMIN)";
    return;
  }
  mounted_ = true;
}

ScratchDisk::~ScratchDisk() {
  if (mounted_ && umount2(path_.c_str(), MNT_DETACH) != 0) return;  // never remove a mounted tree's content
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

void ScratchDisk::Fill() {
  const std::string filler = path_ + kFiller;
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  static const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  // Single bytes use up whatever room is too small for a whole block.
  while (::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

void ScratchDisk::Free() { ::unlink((path_ + kFiller).c_str()); }

}  // namespace vltest
