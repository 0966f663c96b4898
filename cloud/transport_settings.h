#pragma once
// Limits of one SpeechTransport, fixed when its client is built.
#include <cstddef>
#include <memory>
#include <string>

namespace vl {

class ILocalTransport;  // cloud/local_transport.h

struct TransportSettings {
  int connectTimeoutMs = 10000;
  // Whole transfer of the token and synthesis requests and their replies.
  int totalTimeoutMs = 10000;
  // A recognition upload (about 1.07 MB per 25 s chunk) is not held to the
  // 10 s total: a slow uplink would fail every chunk. It is ended instead
  // when it moves fewer than lowSpeedBytesPerSecond for lowSpeedSeconds, or
  // when it runs past uploadTotalTimeoutMs.
  int uploadTotalTimeoutMs = 120000;
  int lowSpeedBytesPerSecond = 1024;
  int lowSpeedSeconds = 10;
  // A reply larger than this ends the transfer with CURLE_WRITE_ERROR (23),
  // so a server that streams without end cannot exhaust memory.
  size_t maxReplyBytes = size_t{64} << 20;
  // Extra certificate authorities (PEM file) instead of the system's store;
  // empty = the system's store. Verification itself is never switched off.
  std::string caFile;
  // What answers local:// addresses (the in-process engine), handed down by
  // whoever builds the client; null: they fail as a refused connection.
  std::shared_ptr<ILocalTransport> local;
};

}  // namespace vl
