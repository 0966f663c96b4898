/*
 * Wraps a memfd descriptor: Create opens it, the append calls write at its end, and path() names
 * it through /proc for libraries that open files by name. Create has to succeed before anything is
 * appended.
 */
#include "engine/local/neural/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/write_all.h"

namespace vl {

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

bool MemoryFile::Create(const std::string& label, std::string* why) {
  fd_ = memfd_create(label.c_str(), MFD_CLOEXEC);
  if (fd_ >= 0) return true;
  *why = std::string("cannot make an in-memory file: ") + std::strerror(errno);
  return false;
}

bool MemoryFile::Append(const char* data, size_t size, std::string* why) {
  if (WriteAll(fd_, data, size)) return true;
  *why = std::string("cannot fill an in-memory file: ") + std::strerror(errno);
  return false;
}

bool MemoryFile::AppendFile(const std::string& path, std::string* why) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    // A signal can interrupt the read before a byte arrives; that is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = "cannot read " + path + ": " + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    // Append has already put the reason in *why.
    if (!Append(buffer.data(), static_cast<size_t>(n), why)) {
      ok = false;
      break;
    }
  }
  close(in);
  return ok;
}

// Opening this path gives a new file offset at zero, so a reader starts at the beginning although
// the writes left fd_ at the end.
std::string MemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace vl
