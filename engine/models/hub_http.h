#pragma once
// The HTTP side of a hub download: transfer options every request shares,
// the reply headers of each hop (the hub answers a weights file with a
// redirect that carries X-Linked-ETag and X-Linked-Size), and the question
// asked before a download: how large is the file and what is its checksum.
#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cloud/curl_handle.h"
#include "engine/models/download_status.h"
#include "engine/models/hub_checksum.h"

namespace vl {

// One libcurl handle reused for the requests of a pull: reset between
// requests, it keeps its open connections and TLS sessions, so the files
// of a model share one connection instead of a handshake per request.
class HubSession {
 public:
  // Reset for a new request; null when libcurl cannot start.
  CURL* Fresh();

 private:
  CurlEasy handle_;
};

// Headers of one reply; names in lower case.
struct ReplyHeaders {
  long status = 0;
  std::map<std::string, std::string> fields;
  std::string Get(const std::string& name) const;
};

// libcurl header callback: a status line opens a new entry in the
// std::vector<ReplyHeaders> given as user data.
size_t CollectReplyHeader(char* data, size_t size, size_t count, void* replies);

struct TransferLimits {
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;
};

// No signals, http/https only (redirects from https stay on https), TLS
// verified, bounded connect time and stalls, redirects followed (at most 5).
void SetHubTransferOptions(CURL* h, const std::string& url, const TransferLimits& limits);

// "HTTP 404: <url> does not exist on the hub" and the like.
std::string DescribeHttpFailure(long status, const std::string& url);
DownloadStatus StatusOfHttpFailure(long status);
// A libcurl failure in plain words: which host could not be reached, or
// that the connection was cut.
std::string DescribeCurlFailure(CURLcode code, const std::string& url, const char* detail);

struct HubFileInfo {
  DownloadStatus status = DownloadStatus::kNetwork;  // kOk when known
  std::string reason;
  uint64_t size = 0;  // 0: not reported
  std::string etag;   // as sent, identifies the version of the content
  HubChecksum checksum;
};

// What the replies of one request (all hops) say about the file; a
// failure when the last reply is no success.
HubFileInfo InfoFromReplies(const std::vector<ReplyHeaders>& replies, const std::string& url);

// A HEAD request through the redirects; the X-Linked-* headers of a hop win
// over the final reply's, as they name the content and not the storage.
// `session` may be null: a handle of its own is used then.
HubFileInfo AskHubFile(const std::string& url, const TransferLimits& limits, HubSession* session = nullptr);

}  // namespace vl
