/*
 * Writes the converted text to a file descriptor, or truncates an existing output, reporting
 * failure only for the write.
 */
#include "tools/build_3party/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/write_all.h"

namespace b3p {

bool WriteUtf8Text(const std::string& path, const std::string& utf8, std::string& why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create the output file";
    return false;
  }
  bool ok = vl::WriteAll(fd, "\xEF\xBB\xBF", 3) && vl::WriteAll(fd, utf8);
  // Closed even after a failed write; close can itself report a write error.
  ok = close(fd) == 0 && ok;
  if (!ok) why = "cannot write the output file";
  return ok;
}

void EmptyOutput(const std::string& path) {
  // Without O_CREAT a missing file stays missing.
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

}  // namespace b3p
