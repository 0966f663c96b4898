/*
 * Fetches one address with a blocking libcurl transfer that another thread can end early through
 * an atomic flag.
 */
#include "cloud/service_http.h"

#include "cloud/curl_handle.h"

namespace vl {
namespace {

int StopRequested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

int ServiceHttp::Fetch(const std::string& url, std::string& response, const std::atomic<bool>* stop) const {
  CurlEasy h = NewCurlEasy();
  if (!h) return CURLE_FAILED_INIT;
  CappedSink sink{&response, size_t{64} << 20};
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  SetCommonOptions(c, &sink);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 8000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 10000L);
  if (stop) {
    // libcurl calls the progress function only while NOPROGRESS is 0; without this line stop would
    // go unread.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StopRequested);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
  }
  return static_cast<int>(curl_easy_perform(c));
}

}  // namespace vl
