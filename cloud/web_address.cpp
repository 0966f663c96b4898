#include "cloud/web_address.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "cloud/service_endpoints.h"

namespace vl {
namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The part of a parsed address libcurl holds, "" when it has none.
std::string Part(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(u, part, &text, 0) != CURLUE_OK) return "";
  std::string out = text ? text : "";
  curl_free(text);
  return out;
}

}  // namespace

WebAddress CheckWebAddress(const std::string& given, const std::string& name) {
  WebAddress out;
  const std::string refused = name + "=" + given + " is no http:// or https:// address with a host";
  Url u(curl_url(), curl_url_cleanup);
  // No scheme guessed: an address without one is a mistake to be told, not
  // plain http to whatever the rest names.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, given.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    out.problem = refused;
    return out;
  }
  const std::string scheme = Part(u.get(), CURLUPART_SCHEME);  // libcurl gives it in lower case
  if ((scheme != "http" && scheme != "https") || Part(u.get(), CURLUPART_HOST).empty()) {
    out.problem = refused;
    return out;
  }
  // The address as given, its scheme in lower case: a caller appends to it
  // and compares it, so libcurl's rebuilt form (a "/" added) is not used.
  const size_t colon = given.find("://");
  const size_t host = colon + 3;
  if (colon != scheme.size() || host >= given.size() || given.find_first_of("/?#", host) == host) {
    out.problem = refused;  // "http:/h", "http:///h" and the like, which libcurl bends into shape
    return out;
  }
  out.url = HttpsUnlessLoopback(scheme + given.substr(colon));
  if (out.url.empty()) out.problem = refused;
  return out;
}

}  // namespace vl
