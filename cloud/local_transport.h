#pragma once
// The transport behind "local://" addresses: an in-process speech service
// answers them without a socket. The client knows only this interface; the
// program that composes the process installs the implementation (the
// service's request handler lives in a layer above this one).
#include <cstddef>
#include <memory>
#include <string>

#include "cloud/cancel_check.h"
#include "cloud/http_text.h"

namespace vl {

struct ReplyInfo;  // cloud/speech_transport.h

// How an in-process transfer ended, in the terms of a network transfer.
enum class LocalTransferEnd {
  kComplete,
  kNoService,   // nothing installed, or it refused: as a refused connection
  kBadAddress,  // the address could not be parsed
  kTimedOut,    // the answer did not come within the time limit
  kCutShort,    // the body was cut off part way (what arrived is kept)
  kTooLarge,    // the body outgrew any limit
  kStopped,     // the caller's cancel check asked it to end
};

struct LocalTransferReply {
  LocalTransferEnd end = LocalTransferEnd::kComplete;
  long httpStatus = 0;
  std::string contentType;
  std::string body;
};

class ILocalTransport {
 public:
  virtual ~ILocalTransport() = default;
  // body null = GET; headers may be null. timeoutMs bounds the whole answer;
  // a wait for it ends early, as kStopped, once cancel returns true.
  virtual LocalTransferReply Transfer(const std::string& url, const std::string* body, const ParamMap* headers,
                                      long timeoutMs, const CancelCheck& cancel) = 0;
};

bool IsLocalUrl(const std::string& url);

// One transfer through the given local transport, with the result a
// libcurl transfer of the same kind would end with (a libcurl code); a stop
// through cancel ends it as libcurl's progress callback would. No transport
// is a refused connection.
int LocalTransfer(ILocalTransport* transport, const std::string& url, const std::string* body, const ParamMap* headers,
                  long timeoutMs, size_t maxReplyBytes, std::string& response, ReplyInfo* info,
                  const CancelCheck& cancel);

}  // namespace vl
