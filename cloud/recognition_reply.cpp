/*
 * Sorts a Recognize result into the outcome that tells the caller whether to retry, renew or give
 * up. The checks run from the outside in: transport, then token, then the service's err_no.
 */
#include "cloud/recognition_reply.h"

#include "cloud/json_fields.h"

namespace vl {

std::string TransportCodeText(const Json::Value& result) {
  // The field's presence alone marks a failure, even with the value 0; this works because
  // Recognize adds it only when the transfer failed.
  if (!result.isObject() || !result.isMember("curl_error_code")) return "";
  const std::string text = IntegerMemberText(result, "curl_error_code");
  return text.empty() ? "-1" : text;  // present but odd: still a transport failure
}

RecognitionOutcome ClassifyRecognitionReply(const Json::Value& result, std::string* text) {
  if (!TransportCodeText(result).empty()) return RecognitionOutcome::kTransportFailure;
  if (result.isObject() && result.isMember("token_error")) {
    // A token that simply did not come is worth one renewed attempt.
    return StringMemberText(result, "token_error") == "invalid_client" ? RecognitionOutcome::kCredentialsRefused
                                                                      : RecognitionOutcome::kRenewAndRetry;
  }
  const std::string errNo = NumberMemberText(result, "err_no");
  if (errNo == "0") {
    std::string first;
    // err_no 0 without a usable first result still counts as refused, and text stays untouched.
    if (!FirstResultText(result, first)) return RecognitionOutcome::kRefused;
    if (text) *text = first;
    return RecognitionOutcome::kRecognized;
  }
  if (errNo == "3301") return RecognitionOutcome::kPoorAudio;
  if (errNo == "3303" || errNo == "3307") return RecognitionOutcome::kWaitAndRetry;
  if (errNo == "3302" || errNo == "3304" || errNo == "3305") return RecognitionOutcome::kRenewAndRetry;
  return RecognitionOutcome::kRefused;
}

}  // namespace vl
