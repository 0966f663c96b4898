#include "crash/curl_http_post.h"

#include <cstring>

namespace vl {

bool CCurlHttpPost::ApplyMethod() {
  CURL* h = handle();
  // Up to the first zero byte, as a C text would be sent.
  const long size = static_cast<long>(std::strlen(body_.c_str()));
  for (CURLcode code : {curl_easy_setopt(h, CURLOPT_POST, 1L), curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, size),
                        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_.c_str())}) {
    if (code != CURLE_OK) return Fail(code);
  }
  return true;
}

}  // namespace vl
