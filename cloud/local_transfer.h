#pragma once
// A transfer to a "local://" address: the request goes straight to the
// request handler of the in-process backend, no socket involved. Faults a
// backend asks for are turned into the libcurl codes a real transfer of
// the same kind would end with.
#include <string>

#include "cloud/http_text.h"
#include "cloud/speech_transport.h"

namespace vl {

bool IsLocalUrl(const std::string& url);

// body null = GET. Returns a libcurl result code.
int LocalTransfer(const std::string& url, const std::string* body, const ParamMap* headers,
                  long timeoutMs, size_t maxReplyBytes, std::string& response, ReplyInfo* info);

}  // namespace vl
