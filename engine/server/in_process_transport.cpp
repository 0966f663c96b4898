#include "engine/server/in_process_transport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "engine/server/request_handler.h"
#include "engine/server/url_form.h"

namespace vl {

namespace {

const char kScheme[] = "local://";

std::string Lower(std::string s) {
  // Taking unsigned char matters because tolower is undefined for negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// local://HOST/PATH?QUERY -> path and query.
void SplitLocalUrl(const std::string& url, std::string& path, std::string& query) {
  // The URL must start with the scheme, which is not checked here; sizeof counts the terminating
  // null, hence the minus one.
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
  // The pointer decides, not the content: an empty but non-null body is still a POST.
  req.method = body ? "POST" : "GET";
  if (headers) {
    // Lower-cased so that the content-type lookup below finds the header however the caller
    // spelled it.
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

// Waits ms, in short slices so a stop is seen; false when it came first.
bool WaitUnlessStopped(long long ms, const CancelCheck& cancel) {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    if (Cancelled(cancel)) return false;
    // The last slice is shortened to the time left: 50 ms sleeps about 20, 20 and 10.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, until - now));
  }
  // Checked once more so that a stop during the last slice still counts.
  return !Cancelled(cancel);
}

// Plays out a wait of `ms` under the time limit: kComplete when the answer
// comes within it, else how the wait ended.
LocalTransferEnd Await(long long ms, long timeoutMs, const CancelCheck& cancel) {
  // Waits the shorter of the two times: 5000 ms under a 3000 ms limit waits 3000 and times out. A
  // wait equal to the limit also times out, and a stop takes precedence over both outcomes.
  if (!WaitUnlessStopped(std::min<long long>(ms, timeoutMs), cancel)) return LocalTransferEnd::kStopped;
  return ms >= timeoutMs ? LocalTransferEnd::kTimedOut : LocalTransferEnd::kComplete;
}

}  // namespace

InProcessTransport::InProcessTransport(std::shared_ptr<ISpeechBackend> backend) : backend_(std::move(backend)) {}

LocalTransferReply InProcessTransport::Transfer(const std::string& url, const std::string* body,
                                                const ParamMap* headers, long timeoutMs,
                                                const CancelCheck& cancel) {
  LocalTransferReply out;
  if (!backend_) {
    out.end = LocalTransferEnd::kNoService;
    return out;
  }
  bool ok = true;
  ServiceRequest req = BuildRequest(url, body, headers, ok);
  if (!ok) {
    out.end = LocalTransferEnd::kBadAddress;
    return out;
  }
  // The handler gets neither the time limit nor the stop check; those apply only to the waits
  // below.
  ServiceReply reply = HandleServiceRequest(*backend_, std::move(req));
  if (reply.delayMs > 0) {
    out.end = Await(reply.delayMs, timeoutMs, cancel);
    if (out.end != LocalTransferEnd::kComplete) return out;
  }
  // A rate of zero means no drip, and this test also guards the division. 500 bytes at 1000 per
  // second take 500 ms.
  if (reply.dripBytesPerSecond > 0) {
    // A trickled body arrives whole only if it takes less than the time-out.
    const long long dripMs = static_cast<long long>(reply.body.size()) * 1000 / reply.dripBytesPerSecond;
    out.end = Await(dripMs, timeoutMs, cancel);
    if (out.end != LocalTransferEnd::kComplete) return out;
  }
  out.httpStatus = reply.status;
  out.contentType = reply.contentType;
  if (reply.endlessBody) {
    out.end = LocalTransferEnd::kTooLarge;
    return out;
  }
  if (reply.closeMidReply) {
    out.end = LocalTransferEnd::kCutShort;
    // Half is rounded down, so a 5-byte body arrives as 2 bytes.
    out.body = reply.body.substr(0, reply.body.size() / 2);
    return out;
  }
  out.body = std::move(reply.body);
  return out;
}

}  // namespace vl
