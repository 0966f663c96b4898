/*
 * Carries a request for an in-process address through an ILocalTransport and reports its end as a
 * libcurl result code. Some ends return before info and response are touched; the others fill info
 * first, then settle what becomes of the body.
 */
#include "cloud/local_transport.h"

#include <curl/curl.h>

#include "cloud/speech_transport.h"

namespace vl {

namespace {

const char kScheme[] = "local://";

}  // namespace

bool IsLocalUrl(const std::string& url) { return url.rfind(kScheme, 0) == 0; }

int LocalTransfer(ILocalTransport* transport, const std::string& url, const std::string* body,
                  const ParamMap* headers, long timeoutMs, size_t maxReplyBytes, std::string& response,
                  ReplyInfo* info, const CancelCheck& cancel) {
  if (!transport) return CURLE_COULDNT_CONNECT;
  LocalTransferReply reply = transport->Transfer(url, body, headers, timeoutMs, cancel);
  switch (reply.end) {
    case LocalTransferEnd::kNoService:
      return CURLE_COULDNT_CONNECT;
    case LocalTransferEnd::kBadAddress:
      return CURLE_URL_MALFORMAT;
    case LocalTransferEnd::kTimedOut:
      return CURLE_OPERATION_TIMEDOUT;
    case LocalTransferEnd::kStopped:
      return CURLE_ABORTED_BY_CALLBACK;
    default:
      break;
  }
  if (info) {
    info->httpStatus = reply.httpStatus;
    info->contentType = reply.contentType;
  }
  if (reply.end == LocalTransferEnd::kTooLarge) return CURLE_WRITE_ERROR;  // the reply cap strikes
  if (reply.end == LocalTransferEnd::kCutShort) {
    response += reply.body;
    return CURLE_PARTIAL_FILE;
  }
  // The cap is inclusive: with maxReplyBytes 100, a body of 100 bytes passes and one of 101 fails,
  // leaving response as it was.
  if (reply.body.size() > maxReplyBytes) return CURLE_WRITE_ERROR;
  response += reply.body;
  return CURLE_OK;
}

}  // namespace vl
