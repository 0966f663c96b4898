#include "tools/build_3party/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace b3p {
namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteUtf8Text(const std::string& path, const std::string& utf8, std::string& why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create the output file";
    return false;
  }
  bool ok = WriteAll(fd, "\xEF\xBB\xBF", 3) && WriteAll(fd, utf8.data(), utf8.size());
  ok = close(fd) == 0 && ok;
  if (!ok) why = "cannot write the output file";
  return ok;
}

void EmptyOutput(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

}  // namespace b3p
