// The settings reader on any file, and the engine choice made from what it
// read: values come back within their bounds, and a cloud address that
// libcurl would reach over plain http names a loopback host, since the
// access token rides in every request.
#include <curl/curl.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "cloud/service_endpoints.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_temp_file.h"
#include "support/settings.h"

namespace {

// The scheme and host libcurl itself sees in url, read with the flags of
// its transfers (a missing scheme is guessed); false when it refuses it.
bool CurlParts(const std::string& url, std::string& scheme, std::string& host) {
  CURLU* u = curl_url();
  FUZZ_CHECK(u != nullptr);
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(),
                         CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  char* s = nullptr;
  char* h = nullptr;
  ok = ok && curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
       curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK;
  if (ok) {
    scheme = s;
    host = h;
  }
  curl_free(s);
  curl_free(h);
  curl_url_cleanup(u);
  return ok;
}

// Host names are compared without case, as the resolver does: "localhosT"
// is this machine too.
bool IsLoopback(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host == "localhost" || host == "[::1]") return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

void CheckPlainHttpIsLoopback(const std::string& url) {
  std::string scheme, host;
  if (!CurlParts(url, scheme, host)) return;
  if (scheme != "http" || IsLoopback(host)) return;
  std::fprintf(stderr, "plain http to %s: %s\n", host.c_str(), url.c_str());
  FUZZ_CHECK(!"plain http only to loopback");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vl_fuzz::WriteTempFile("config.ini", data, size);

  const vl::UserSettings s = vl::ReadUserSettings(path);
  FUZZ_CHECK(s.engine == "auto" || s.engine == "local" || s.engine == "cloud");
  FUZZ_CHECK(s.helperTimeoutSeconds >= 1 && s.helperTimeoutSeconds <= 3600);
  FUZZ_CHECK(s.recognitionJobs >= 0 && s.recognitionJobs <= 64);

  const std::string check = vl::CheckSettingsFile(path);
  FUZZ_CHECK(check.empty() || check.find('\n') == std::string::npos);
  (void)vl::ReadSetting("App", "AppID", "x", path);
  const vl::AppInfo info = vl::LoadAppInfo(path, path);
  FUZZ_CHECK(!info.productId.empty() && !info.subId.empty());

  const vl::EngineChoice cloud = vl::ChooseEngine(s, "cloud");
  FUZZ_CHECK(!cloud.local);
  CheckPlainHttpIsLoopback(cloud.endpoints.tokenUrl);
  CheckPlainHttpIsLoopback(cloud.endpoints.synthesisUrl);
  CheckPlainHttpIsLoopback(cloud.endpoints.recognitionUrl);
  return 0;
}
