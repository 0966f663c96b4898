/*
 * Sets up libcurl transfers to the hub and turns what comes back into file facts or failures in
 * plain words. AskHubFile sends a HEAD on the session's handle, CollectReplyHeader gathers one
 * entry per reply along the redirects, and InfoFromReplies draws status, size and checksum from
 * that list. The option setter, header collector and failure texts serve the file download too, so
 * both requests keep the same redirect and stall rules. Options must be set after Fresh, which
 * wipes those of the transfer before.
 */
#include "engine/models/hub_http.h"

#include <cctype>
#include <cstdlib>

namespace vl {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// 0 stands for unknown: a missing field and one with trailing text such as "12x" both give it.
uint64_t ParseSize(const std::string& s) {
  if (s.empty()) return 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  return (end && *end == '\0') ? v : 0;
}

std::string HostOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return url;
  const size_t end = url.find_first_of("/?#", start + 3);
  return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

// Reporting the full count tells libcurl the data was taken; a smaller number would abort the
// transfer.
size_t IgnoreBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

CURL* HubSession::Fresh() {
  // When no handle can be made this returns null, which callers must check, and the next call
  // tries again.
  if (!handle_) {
    handle_ = NewCurlEasy();
    return handle_.get();
  }
  // A reset drops the options but keeps live connections, so the GET after a HEAD can reuse the
  // one already open.
  curl_easy_reset(handle_.get());
  return handle_.get();
}

std::string ReplyHeaders::Get(const std::string& name) const {
  auto it = fields.find(name);
  return it == fields.end() ? "" : it->second;
}

size_t CollectReplyHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* replies = static_cast<std::vector<ReplyHeaders>*>(userdata);
  const size_t bytes = size * count;
  const std::string line = Trim(std::string(data, bytes));
  // A status line opens a new entry, and the fields after it belong to that reply. "HTTP/1.1 302
  // Found" has its first space at 8, and the number after it is read as 302.
  if (line.rfind("HTTP/", 0) == 0) {
    ReplyHeaders r;
    const size_t space = line.find(' ');
    if (space != std::string::npos) r.status = std::strtol(line.c_str() + space + 1, nullptr, 10);
    replies->push_back(r);
    return bytes;
  }
  const size_t colon = line.find(':');
  // The blank line that ends a header block has no colon. It is still reported as consumed, or
  // libcurl would fail the transfer.
  if (colon == std::string::npos || replies->empty()) return bytes;
  // Field names come in any letter case while Get matches exactly, so callers ask in lower case.
  // Only the first colon splits, which keeps colons inside values, and a repeated field keeps its
  // last value.
  replies->back().fields[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
  return bytes;
}

void SetHubTransferOptions(CURL* h, const std::string& url, const TransferLimits& limits) {
  const bool secure = url.rfind("https://", 0) == 0;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "vocalith-models/1");
}

DownloadStatus StatusOfHttpFailure(long status) {
  return status == 404 ? DownloadStatus::kNotFound : DownloadStatus::kRefused;
}

std::string DescribeHttpFailure(long status, const std::string& url) {
  const std::string code = "HTTP " + std::to_string(status);
  if (status == 404) return code + ": " + url + " does not exist on the hub";
  if (status == 401 || status == 403)
    return code + ": the hub refused " + url + " (the repository may be private, gated or not offered here)";
  if (status == 416) return code + ": the hub refused the range asked for " + url;
  if (status >= 500) return code + ": the hub failed to serve " + url + "; try again later";
  return code + ": unexpected reply for " + url;
}

std::string DescribeCurlFailure(CURLcode code, const std::string& url, const char* detail) {
  const std::string host = HostOf(url);
  // The error buffer stays empty when libcurl has no detail to give; its general text for the code
  // is used then.
  const std::string why = (detail && *detail) ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "cannot reach " + host + " (" + why + ")";
    case CURLE_OPERATION_TIMEDOUT:
      return "the download from " + host + " stalled (" + why + ")";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
      return "the connection to " + host + " was cut (" + why + ")";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return "the TLS connection to " + host + " failed (" + why + ")";
    default:
      return "download from " + host + " failed (" + why + ")";
  }
}

HubFileInfo AskHubFile(const std::string& url, const TransferLimits& limits, HubSession* session) {
  HubFileInfo info;
  HubSession own;
  CURL* h = (session ? session : &own)->Fresh();
  if (!h) {
    info.reason = "cannot start libcurl";
    return info;
  }
  std::vector<ReplyHeaders> replies;
  char error[CURL_ERROR_SIZE] = {0};
  SetHubTransferOptions(h, url, limits);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectReplyHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &replies);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &IgnoreBody);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // Caps the whole request, redirects included: with the defaults of DownloadRequest, 30 + 60 = 90
  // seconds.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.connectTimeoutSeconds + limits.stallSeconds);
  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    info.reason = DescribeCurlFailure(rc, url, error);
    return info;
  }
  return InfoFromReplies(replies, url);
}

HubFileInfo InfoFromReplies(const std::vector<ReplyHeaders>& replies, const std::string& url) {
  HubFileInfo info;
  if (replies.empty()) {
    info.reason = "no reply from " + url;
    return info;
  }
  const ReplyHeaders& last = replies.back();
  // Only the last reply decides success, since those before it may be redirects.
  if (last.status < 200 || last.status >= 300) {
    info.status = StatusOfHttpFailure(last.status);
    info.reason = DescribeHttpFailure(last.status, url);
    return info;
  }
  info.etag = last.Get("etag");
  info.size = ParseSize(last.Get("content-length"));
  // Searched from the first reply on, because the linked tag can sit beside a redirect while the
  // final reply has an ETag of its own. The first one found replaces that ETag, and its checksum
  // is the one derived below.
  for (const ReplyHeaders& r : replies) {
    if (r.Get("x-linked-etag").empty()) continue;
    info.etag = r.Get("x-linked-etag");
    const uint64_t linked = ParseSize(r.Get("x-linked-size"));
    // Without a usable linked size the content-length of the final reply stands.
    if (linked > 0) info.size = linked;
    break;
  }
  info.checksum = ChecksumFromEtag(info.etag);
  info.status = DownloadStatus::kOk;
  return info;
}

}  // namespace vl
