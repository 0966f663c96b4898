/*
 * Builds a request as one byte string and moves whole messages over the stream socket: a single
 * call may pass on fewer bytes than asked, so both directions loop until everything has gone
 * through.
 */
#include "engine/local/espeak_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vl {

std::string EspeakRequestBytes(const EspeakRequestHead& head, const std::string& voice, const std::string& text) {
  // The head goes out as raw memory in the machine's own byte order; the caller must already have
  // set voiceBytes and textBytes to the lengths of the strings appended.
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  return bytes + voice + text;
}

bool WireWrite(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WireRead(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WireReadString(int fd, uint32_t size, std::string* s) {
  s->resize(size);
  // On failure *s keeps its new length with a partly filled content, so callers must check the
  // result.
  return size == 0 || WireRead(fd, &(*s)[0], size);
}

}  // namespace vl
