#pragma once
// The exchange between the program and its espeak-ng host process
// (tools/espeak_host), over a stream socket that is descriptor 3 in the
// host. Both sides are built from this one header, so a request and its
// reply always mean the same thing at either end.
//
// The program sends a request: EspeakRequestHead, then voiceBytes of voice
// name and textBytes of UTF-8 text. The host answers with EspeakReplyHead
// and count units of payload: 16-bit samples for kEspeakSpeak, phoneme
// bytes (one clause a line) for kEspeakPhonemize. Before the first request
// the host sends its sample rate as one int32_t (0: no voice data).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// The host's file name in the program folder.
constexpr const char* kEspeakHostName = "vocalith-espeak-host";

// The socket's descriptor number in the host.
constexpr int kEspeakHostSocket = 3;

enum EspeakRequestKind : uint64_t { kEspeakSpeak = 0, kEspeakPhonemize = 1 };

struct EspeakRequestHead {
  int32_t rate, pitch, range, volume;
  uint64_t limit;  // at most this many payload units in the reply
  uint32_t voiceBytes, textBytes;
  uint64_t kind;  // an EspeakRequestKind; 64 bits so the head has no padding
};

// Whether it worked and how many payload units follow.
struct EspeakReplyHead {
  int32_t ok;
  uint64_t count;
};

// The request's bytes on the wire.
std::string EspeakRequestBytes(const EspeakRequestHead& head, const std::string& voice, const std::string& text);

// All of the bytes or false. Both ends are sockets: a peer that is gone is
// an error here, never a SIGPIPE that would end the process.
bool WireWrite(int fd, const void* data, size_t size);
// Exactly size bytes or false (end of stream counts as failure).
bool WireRead(int fd, void* data, size_t size);
// size bytes into *s.
bool WireReadString(int fd, uint32_t size, std::string* s);

}  // namespace vl
