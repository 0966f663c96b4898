#pragma once
// An exclusive flock on "<models>/.<name>.lock", held for a pull or a
// removal. The lock file stays after use: deleting it while another process
// waits on it would let two processes hold "the" lock on different files.
#include <atomic>
#include <functional>
#include <string>

#include "support/fd.h"

namespace vl {

class StoreLock {
 public:
  // Takes the lock without waiting; false when another process holds it
  // (*busy true) or the file cannot be opened (*why).
  bool TryTake(const std::string& lockPath, bool* busy, std::string* why);
  // Waits for the lock, calling `waiting` about every 200 ms while another
  // process holds it; false when the cancel flag rises first or on error.
  bool Take(const std::string& lockPath, const std::function<void()>& waiting, const std::atomic<bool>* cancel,
            std::string* why);

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace vl
