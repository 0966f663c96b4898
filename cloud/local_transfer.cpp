#include "cloud/local_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "engine/local_endpoint.h"
#include "engine/request_handler.h"
#include "engine/url_form.h"

namespace vl {

namespace {

const char kScheme[] = "local://";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// local://HOST/PATH?QUERY -> path and query.
void SplitLocalUrl(const std::string& url, std::string& path, std::string& query) {
  const std::string rest = url.substr(sizeof(kScheme) - 1);
  const size_t slash = rest.find('/');
  const std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
  const size_t q = target.find('?');
  path = target.substr(0, q);
  query = q == std::string::npos ? "" : target.substr(q + 1);
}

ServiceRequest BuildRequest(const std::string& url, const std::string* body,
                            const ParamMap* headers, bool& ok) {
  ServiceRequest req;
  std::string query;
  SplitLocalUrl(url, req.path, query);
  ok = ParseUrlEncoded(query, req.params);
  req.method = body ? "POST" : "GET";
  if (headers) {
    for (const auto& [key, value] : *headers) req.headers[Lower(key)] = value;
  }
  if (body) {
    req.body = *body;
    auto it = req.headers.find("content-type");
    // What libcurl would send for post data without an explicit type.
    req.contentType = it != req.headers.end() ? it->second : "application/x-www-form-urlencoded";
    req.headers["content-type"] = req.contentType;
  }
  return req;
}

}  // namespace

bool IsLocalUrl(const std::string& url) { return url.rfind(kScheme, 0) == 0; }

int LocalTransfer(const std::string& url, const std::string* body, const ParamMap* headers,
                  long timeoutMs, size_t maxReplyBytes, std::string& response, ReplyInfo* info) {
  std::shared_ptr<ISpeechBackend> backend = GetLocalBackend();
  if (!backend) return CURLE_COULDNT_CONNECT;
  bool ok = true;
  ServiceRequest req = BuildRequest(url, body, headers, ok);
  if (!ok) return CURLE_URL_MALFORMAT;
  ServiceReply reply = HandleServiceRequest(*backend, std::move(req));
  if (reply.delayMs > 0) {
    const long wait = std::min<long>(reply.delayMs, timeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    if (reply.delayMs >= timeoutMs) return CURLE_OPERATION_TIMEDOUT;
  }
  if (info) {
    info->httpStatus = reply.status;
    info->contentType = reply.contentType;
  }
  if (reply.endlessBody) return CURLE_WRITE_ERROR;  // the reply cap strikes
  if (reply.closeMidReply) {
    response.append(reply.body, 0, reply.body.size() / 2);
    return CURLE_PARTIAL_FILE;
  }
  if (reply.body.size() > maxReplyBytes) return CURLE_WRITE_ERROR;
  response += reply.body;
  return CURLE_OK;
}

}  // namespace vl
