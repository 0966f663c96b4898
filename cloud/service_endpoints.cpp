#include "cloud/service_endpoints.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace vl {

const char kLocalEngineBase[] = "local://engine";

namespace {

const char kDefaultTokenBase[] = "https://aip.baidubce.com";
const char kDefaultSynthesisBase[] = "https://tsn.baidu.com";
const char kDefaultRecognitionBase[] = "https://vop.baidu.com";

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One part of a parsed URL, "" when it has none.
std::string PartOf(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return "";
  std::string out = text;
  curl_free(text);
  return out;
}

// The URL as libcurl will read it, or null when it does not parse. A base
// without a scheme is read as https, as libcurl would guess nothing safer.
CurlUrl ParseUrl(const std::string& text) {
  CurlUrl url(curl_url());
  if (!url) return url;
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_DEFAULT_SCHEME) !=
      CURLUE_OK) {
    url.reset();
  }
  return url;
}

// The host as libcurl will connect to it: lower case, no brackets.
std::string HostPart(CURLU* url) {
  std::string host = Lower(PartOf(url, CURLUPART_HOST));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

std::string HostOf(const std::string& base) {
  CurlUrl url = ParseUrl(base);
  return url ? HostPart(url.get()) : "";
}

// 127.x.y.z written as four decimal parts, nothing after them.
bool IsLoopbackIpv4(const std::string& host) {
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 1, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 3) return false;
  }
  return parts == 4 && digits > 0;
}

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || IsLoopbackIpv4(host);
}

// Trailing '/' removed; plain http only to loopback. The scheme and host
// are compared as libcurl parses them (any letter case, user information,
// odd spellings), so no spelling of a remote host keeps plain http.
std::string SafeBase(std::string base, const char* fallback) {
  if (base.empty()) base = fallback;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string safe = HttpsUnlessLoopback(base);
  while (!safe.empty() && safe.back() == '/') safe.pop_back();
  return safe.empty() ? base : safe;
}

SpeechEndpoints EndpointsFor(const std::string& token, const std::string& synthesis,
                             const std::string& recognition) {
  return SpeechEndpoints{token + "/oauth/2.0/token", synthesis + "/text2audio",
                         recognition + "/server_api"};
}

bool WantsLocal(const UserSettings& settings, const std::string& choice) {
  if (choice == "local") return true;
  if (choice == "cloud") return false;
  return settings.apiKey.empty() || settings.secretKey.empty();
}

}  // namespace

std::string HttpsUnlessLoopback(const std::string& text) {
  CurlUrl url = ParseUrl(text);
  if (!url) return text;  // libcurl refuses it too: the request fails, nothing is sent
  const std::string scheme = Lower(PartOf(url.get(), CURLUPART_SCHEME));
  if (scheme == "http" && IsLoopbackHost(HostPart(url.get()))) return text;
  if (scheme != "http" && scheme != "https") return text;  // the transport follows only http and https
  curl_url_set(url.get(), CURLUPART_SCHEME, "https", 0);
  const std::string safe = PartOf(url.get(), CURLUPART_URL);
  return safe.empty() ? text : safe;
}

bool IsEngineName(const std::string& name) {
  return name == "auto" || name == "local" || name == "cloud";
}

EngineChoice ChooseEngine(const UserSettings& settings, const std::string& override) {
  const std::string choice = IsEngineName(override) ? override
                             : IsEngineName(settings.engine) ? settings.engine
                                                             : "auto";
  EngineChoice out;
  if (WantsLocal(settings, choice)) {
    out.local = true;
    out.name = "local";
    out.description = "local engine (espeak-ng, pocketsphinx)";
    out.endpoints = EndpointsFor(kLocalEngineBase, kLocalEngineBase, kLocalEngineBase);
    return out;
  }
  const std::string synthesis = SafeBase(settings.synthesisUrl, kDefaultSynthesisBase);
  out.name = "cloud";
  out.description = "cloud service (" + HostOf(synthesis) + ")";
  out.endpoints = EndpointsFor(SafeBase(settings.tokenUrl, kDefaultTokenBase), synthesis,
                               SafeBase(settings.recognitionUrl, kDefaultRecognitionBase));
  return out;
}

}  // namespace vl
