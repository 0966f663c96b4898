/*
 * Takes an flock on a lock file, either at once or by polling until it is free or the cancel flag
 * rises. Take is a loop around TryTake and relies on `busy` to tell a held lock from an error.
 */
#include "engine/models/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vl {

bool StoreLock::TryTake(const std::string& lockPath, bool* busy, std::string* why) {
  if (busy) *busy = false;
  // The descriptor is kept after a busy answer, so further tries reuse it instead of opening the
  // file again.
  if (!fd_) fd_ = UniqueFd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd_) {
    if (why) *why = "cannot open " + lockPath + ": " + std::strerror(errno);
    return false;
  }
  for (;;) {
    if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      if (busy) *busy = true;
      return false;
    }
    if (why) *why = "cannot lock " + lockPath + ": " + std::strerror(errno);
    return false;
  }
}

bool StoreLock::Take(const std::string& lockPath, const std::function<void()>& waiting,
                     const std::atomic<bool>* cancel, std::string* why) {
  for (;;) {
    bool busy = false;
    if (TryTake(lockPath, &busy, why)) return true;
    if (!busy) return false;
    // Checked after a failed try, so a free lock is taken even if the flag is already up.
    if (cancel && cancel->load()) {
      if (why) *why = "stopped while waiting for another download of the same model";
      return false;
    }
    if (waiting) waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace vl
