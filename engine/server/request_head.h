#pragma once
// Whether a connection has sent enough for a worker to read it without
// waiting: the whole header block of an HTTP request, or for HTTPS the first
// handshake record. Looked at with MSG_PEEK, so the bytes stay in the socket
// for the HTTP library to read.
#include <cstddef>

namespace vl {

enum class HeadState {
  kIncomplete,  // more bytes are due; *have says how many are there
  kReady,       // a worker can take it now: complete, or ended, or never going to be
};

// Largest head waited for; a longer one goes to a worker, which refuses it.
constexpr size_t kMaxRequestHead = 16 * 1024;

// Never blocks. A closed, failed or oversized connection is kReady too: the
// worker then finds out at once and closes it.
HeadState PeekRequestHead(int fd, bool tls, size_t* have);

}  // namespace vl
