/*
 * Closes its descriptor when it goes out of scope, and passes it on by move, with -1 marking an
 * owner that holds nothing.
 */
#pragma once
// Owner of one POSIX file descriptor.
#include <unistd.h>

namespace vl {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Moving onto itself would otherwise close the descriptor still in use.
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // 0 is a valid descriptor, so only negative values count as empty.
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // The caller must close what it gets; this owner no longer will.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace vl
