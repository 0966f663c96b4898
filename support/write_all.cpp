/*
 * Both functions pass a lambda to one retry loop, which gives it the unwritten rest of the buffer
 * and the count already written; the positional form adds that count to its offset, the plain one
 * ignores it.
 */
#include "support/write_all.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace vl {

namespace {

// write or pwrite, until every byte is out.
template <typename WriteFn>
bool WriteEvery(const void* data, size_t size, WriteFn write) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(p + done, size - done, done);
    if (n < 0 && errno == EINTR) continue;
    // A zero return does not set errno, so the caller would otherwise see a stale value.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  return WriteEvery(data, size, [fd](const unsigned char* p, size_t left, size_t) { return write(fd, p, left); });
}

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) {
  return WriteEvery(data, size, [fd, offset](const unsigned char* p, size_t left, size_t done) {
    return pwrite(fd, p, left, static_cast<off_t>(offset + done));
  });
}

}  // namespace vl
