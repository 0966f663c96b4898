#pragma once
// How the speech-to-text job reads a Recognize result.
#include <string>

#include <json/value.h>

namespace vl {

enum class RecognitionOutcome {
  kRecognized,        // err_no 0 and result[0] is text
  kTransportFailure,  // the result carries "curl_error_code"
  kPoorAudio,         // 3301
  kRenewAndRetry,     // 3302, 3304, 3305: credentials refused
  kWaitAndRetry,      // 3303, 3307: a passing fault of the service
  kCredentialsRefused,  // no token: the service refused the API key or secret key
  kRefused,           // anything else, a malformed reply included
};

// text receives result[0] for kRecognized. err_no is read as a number or a
// decimal string.
RecognitionOutcome ClassifyRecognitionReply(const Json::Value& result, std::string* text);

// The "curl_error_code" of a result as decimal text; "" when absent.
std::string TransportCodeText(const Json::Value& result);

}  // namespace vl
