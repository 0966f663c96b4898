#include "cloud/curl_handle.h"

#include "cloud/curl_global.h"

namespace vl {

CurlEasy NewCurlEasy() {
  if (!EnsureCurlGlobalInit()) return CurlEasy();
  return CurlEasy(curl_easy_init());
}

CurlSlist MakeCurlSlist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) {
      curl_slist_free_all(list);
      return CurlSlist();
    }
    list = next;
  }
  return CurlSlist(list);
}

size_t CappedWrite(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<CappedSink*>(userdata);
  const size_t bytes = size * count;
  if (!sink || !sink->body) return 0;
  if (sink->body->size() + bytes > sink->limit) return 0;
  sink->body->append(data, bytes);
  return bytes;
}

void SetCommonOptions(CURL* h, CappedSink* sink) {
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CappedWrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
}

}  // namespace vl
