#pragma once
// RAII owners of the libcurl handles one transfer uses.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace vl {

struct CurlEasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A fresh easy handle after the process-wide initialisation; null on failure.
CurlEasy NewCurlEasy();
// The lines as a libcurl header list; null for no lines.
CurlSlist MakeCurlSlist(const std::vector<std::string>& lines);

// Appends delivered blocks to `body` up to `limit` bytes; a block beyond the
// limit makes libcurl end the transfer with CURLE_WRITE_ERROR.
struct CappedSink {
  std::string* body = nullptr;
  size_t limit = 0;
};
size_t CappedWrite(char* data, size_t size, size_t count, void* sink);

// Options every request of the program shares: no signals (the transfers
// run on worker threads), only http and https, TLS verified, the sink.
void SetCommonOptions(CURL* h, CappedSink* sink);

}  // namespace vl
