/*
 * Takes one look at the bytes waiting on a socket and decides whether a worker can go ahead. No
 * state is kept between calls, so each call judges the head from its first waiting byte again.
 * *have is written only when bytes were there; on an error or a close it keeps the caller's value.
 */
#include "engine/server/request_head.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vl {

namespace {

constexpr unsigned char kTlsHandshake = 0x16;
constexpr size_t kTlsRecordHeader = 5;

bool HasBlankLine(std::string_view bytes) {
  return bytes.find("\r\n\r\n") != std::string_view::npos || bytes.find("\n\n") != std::string_view::npos;
}

// The first TLS record (the client's hello) is whole; anything that is not
// a handshake record is for the library to refuse.
HeadState TlsHead(const unsigned char* bytes, size_t size) {
  // Reading bytes[0] needs size to be at least 1, which holds because PeekRequestHead returns
  // earlier on zero bytes.
  if (bytes[0] != kTlsHandshake) return HeadState::kReady;
  if (size < kTlsRecordHeader) return HeadState::kIncomplete;
  // The length is big-endian and leaves out the header: bytes 0x02 0x00 give 5 + 512 = 517.
  const size_t record = kTlsRecordHeader + ((size_t{bytes[3]} << 8) | bytes[4]);
  return size >= record ? HeadState::kReady : HeadState::kIncomplete;
}

}  // namespace

HeadState PeekRequestHead(int fd, bool tls, size_t* have) {
  static thread_local unsigned char buffer[kMaxRequestHead];
  const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  if (got < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? HeadState::kIncomplete
                                                                                  : HeadState::kReady;
  if (got == 0) return HeadState::kReady;  // the peer closed
  const size_t size = static_cast<size_t>(got);
  *have = size;
  if (size >= sizeof buffer) return HeadState::kReady;
  if (tls) return TlsHead(buffer, size);
  return HasBlankLine(std::string_view(reinterpret_cast<const char*>(buffer), size)) ? HeadState::kReady
                                                                                    : HeadState::kIncomplete;
}

}  // namespace vl
