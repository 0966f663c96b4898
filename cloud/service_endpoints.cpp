#include "cloud/service_endpoints.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace vl {

const char kLocalEngineBase[] = "local://engine";

namespace {

const char kDefaultTokenBase[] = "https://aip.baidubce.com";
const char kDefaultSynthesisBase[] = "https://tsn.baidu.com";
const char kDefaultRecognitionBase[] = "https://vop.baidu.com";

std::string HostOf(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return "";
  const size_t from = start + 3;
  std::string host = url.substr(from, url.find_first_of("/?#", from) - from);
  const size_t at = host.rfind('@');  // user information is no part of the host
  if (at != std::string::npos) host = host.substr(at + 1);
  if (!host.empty() && host[0] == '[') return host.substr(1, host.find(']') - 1);
  const size_t colon = host.rfind(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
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

// A host as libcurl's URL parser gives it (IPv6 addresses in brackets, the
// letters as written: a name is compared in any case).
bool IsLoopbackUrlHost(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host == "localhost" || host == "[::1]" || IsLoopbackIpv4(host);
}

// The address with https in place of a plain http scheme that names no
// loopback host; unchanged otherwise. The scheme and host are the ones
// libcurl's own parser reads with the leniencies of its transfers ("HTTP:",
// one slash, no scheme at all: all plain http to it), so no spelling of an
// address sends the token in clear to another machine.
std::string UpgradedToHttps(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return url;
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return url;  // the transfer refuses it too
  }
  char* scheme = nullptr;
  char* host = nullptr;
  const bool plainRemote =
      curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      std::strcmp(scheme, "http") == 0 && !IsLoopbackUrlHost(host);
  curl_free(scheme);
  curl_free(host);
  if (!plainRemote) return url;
  char* rebuilt = nullptr;
  if (curl_url_set(u.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_URL, &rebuilt, 0) != CURLUE_OK) {
    return "";  // never the plain address: an empty one fails as malformed
  }
  std::string out = rebuilt;
  curl_free(rebuilt);
  return out;
}

// Trailing '/' removed.
std::string SafeBase(std::string base, const char* fallback) {
  if (base.empty()) base = fallback;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

SpeechEndpoints EndpointsFor(const std::string& token, const std::string& synthesis,
                             const std::string& recognition) {
  return SpeechEndpoints{token + "/oauth/2.0/token", synthesis + "/text2audio",
                         recognition + "/server_api"};
}

// Plain http only to loopback, judged on the whole address the client
// uses: a base that is no address alone can become one with the path.
SpeechEndpoints SafeEndpoints(const SpeechEndpoints& e) {
  return SpeechEndpoints{UpgradedToHttps(e.tokenUrl), UpgradedToHttps(e.synthesisUrl),
                         UpgradedToHttps(e.recognitionUrl)};
}

bool WantsLocal(const UserSettings& settings, const std::string& choice) {
  if (choice == "local") return true;
  if (choice == "cloud") return false;
  return settings.apiKey.empty() || settings.secretKey.empty();
}

}  // namespace

std::string HttpsUnlessLoopback(const std::string& url) { return UpgradedToHttps(url); }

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
  out.endpoints = SafeEndpoints(EndpointsFor(SafeBase(settings.tokenUrl, kDefaultTokenBase), synthesis,
                                             SafeBase(settings.recognitionUrl, kDefaultRecognitionBase)));
  return out;
}

}  // namespace vl
