#pragma once
// The client of the speech service: credentials, the three endpoint
// addresses, the transport and the cached access token.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <json/value.h>

#include "cloud/http_text.h"
#include "cloud/speech_account.h"
#include "cloud/speech_transport.h"

namespace vl {

// Seconds since 1970-01-01 00:00 UTC; injectable so token ageing can be tested.
using SecondsClock = std::function<int64_t()>;
int64_t SystemSeconds();

class SpeechClient {
 public:
  SpeechClient(const SpeechCredentials& credentials, const SpeechEndpoints& endpoints,
               const TransportSettings& transport = {}, SecondsClock clock = SystemSeconds);

  // The cached token while it is more than one day from expiry; otherwise a
  // token request ("" when it fails or the reply holds no token). When it
  // fails and `failure` is given, *failure says why: {"curl_error_code": c}
  // for a transport failure, else {"token_error": "invalid_client" (the
  // credentials were refused) or "no_token"}.
  std::string ObtainAccessToken(const CancelCheck& cancel = {}, Json::Value* failure = nullptr);

  // One synthesis request. options: "per", "spd", "pit", "vol". Nothing is
  // posted without a token. Result:
  //   no token               ObtainAccessToken's failure, audio empty
  //   transport failure      {"curl_error_code": code}, audio empty
  //   JSON object reply      its members + "curl_error_code": 0, audio empty
  //   audio reply            {} (empty object), audio = the reply body
  //   anything else          {"curl_error_code": 0, "http_status": n}
  // A reply is audio only with HTTP status 200 and a Content-Type audio/*.
  Json::Value Synthesize(const std::string& text, const ParamMap& options, std::string& audio,
                         const CancelCheck& cancel = {});

  // One recognition request of `length` bytes of 16-bit PCM. Nothing is
  // posted without a token. Result:
  //   no token               ObtainAccessToken's failure
  //   transport failure      exactly {"curl_error_code": code}
  //   JSON object reply      the reply as parsed
  //   anything else          {} (no "err_no")
  Json::Value Recognize(const unsigned char* data, int length, const std::string& format,
                        int rate, const ParamMap& options, const CancelCheck& cancel = {});

  const SpeechEndpoints& endpoints() const { return endpoints_; }
  const std::string& appId() const { return credentials_.appId; }

 private:
  SpeechCredentials credentials_;
  SpeechEndpoints endpoints_;
  SpeechTransport transport_;
  SecondsClock clock_;
  // Recognition chunks may run on several threads; the token cache is
  // the only state they share.
  std::mutex tokenMutex_;
  std::string accessToken_;
  int64_t tokenExpiry_ = 0;
};

}  // namespace vl
