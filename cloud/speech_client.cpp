/*
 * Talks to the speech service: Synthesize turns text into audio, and Recognize turns audio into a
 * JSON result. Both first call ObtainAccessToken, which caches one token under a mutex, then post
 * to their own address. Failures come back inside the JSON value: "curl_error_code" for the
 * transfer, "token_error" for the token, and otherwise the service's own fields.
 */
#include "cloud/speech_client.h"

#include <chrono>

#include "cloud/base64.h"
#include "cloud/json_fields.h"

namespace vl {

namespace {

// A token is replaced a day before it expires: with a lifetime of 2592000 s it serves for 2505600
// s. One that lives a day or less is fetched again for each request.
constexpr int64_t kTokenMarginSeconds = 86400;

bool IsAudioReply(const ReplyInfo& info) {
  return info.httpStatus == 200 && info.contentType.compare(0, 6, "audio/") == 0;
}

Json::Value TransportFailure(int code) {
  Json::Value result(Json::objectValue);
  result["curl_error_code"] = code;
  return result;
}

// A refusal of the credentials (OAuth's own error codes, or a bare 401).
bool RefusesCredentials(const Json::Value& reply, long httpStatus) {
  const std::string error = StringMemberText(reply, "error");
  return error == "invalid_client" || error == "unauthorized_client" || httpStatus == 401;
}

Json::Value TokenFailure(const char* why) {
  Json::Value result(Json::objectValue);
  result["token_error"] = why;
  return result;
}

}  // namespace

int64_t SystemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

SpeechClient::SpeechClient(const SpeechCredentials& credentials, const SpeechEndpoints& endpoints,
                           const TransportSettings& transport, SecondsClock clock)
    : credentials_(credentials),
      endpoints_(endpoints),
      transport_(transport),
      clock_(clock ? std::move(clock) : SecondsClock(SystemSeconds)) {}

std::string SpeechClient::ObtainAccessToken(const CancelCheck& cancel, Json::Value* failure) {
  // Held across the request too, so threads that need a token at the same moment wait for one
  // fetch and can then reuse its token.
  std::lock_guard<std::mutex> lock(tokenMutex_);
  // Taken before the request, so the time the request takes shortens the reckoned lifetime rather
  // than stretching it.
  const int64_t now = clock_();
  if (!accessToken_.empty() && now < tokenExpiry_ - kTokenMarginSeconds) return accessToken_;
  const ParamMap params{{"grant_type", "client_credentials"},
                        {"client_id", credentials_.apiKey},
                        {"client_secret", credentials_.secretKey}};
  std::string reply;
  ReplyInfo info;
  const int code = transport_.GetQuery(endpoints_.tokenUrl, params, reply, &info, cancel);
  if (code != 0) {
    if (failure) *failure = TransportFailure(code);
    // Also drops the old token, so the next call asks again.
    return accessToken_ = "";
  }
  Json::Value doc;
  ParseJson(reply, doc);
  accessToken_ = StringMemberText(doc, "access_token");
  if (accessToken_.empty() && failure) {
    *failure = TokenFailure(RefusesCredentials(doc, info.httpStatus) ? "invalid_client" : "no_token");
  }
  const std::string expiresIn = IntegerMemberText(doc, "expires_in");
  // 64-bit throughout: no overflow in 2038 nor with a huge "expires_in".
  int64_t lifetime = 0;
  // At most 11 characters, so stoll stays in range. A missing, negative or longer value leaves
  // lifetime 0, and the next call fetches a new token.
  if (!expiresIn.empty() && expiresIn[0] != '-' && expiresIn.size() < 12) {
    lifetime = std::stoll(expiresIn);
  }
  tokenExpiry_ = now + lifetime;
  return accessToken_;
}

Json::Value SpeechClient::Synthesize(const std::string& text, const ParamMap& options,
                                     std::string& audio, const CancelCheck& cancel) {
  ParamMap fields = options;
  Json::Value failure;
  const std::string token = ObtainAccessToken(cancel, &failure);
  if (token.empty()) return failure;
  // Set after the options, so a caller's option cannot replace the text or the token.
  fields["tex"] = text;
  fields["lan"] = "zh";
  fields["ctp"] = "1";
  fields["tok"] = token;
  fields["cuid"] = credentials_.apiKey;
  std::string reply;
  ReplyInfo info;
  const int code = transport_.PostForm(endpoints_.synthesisUrl, fields, reply, &info, cancel);
  if (code != 0) return TransportFailure(code);
  Json::Value doc;
  // Tried before audio because the service reports its errors as JSON; the added 0 says the
  // transfer itself worked.
  if (ParseJson(reply, doc) && doc.isObject()) {
    doc["curl_error_code"] = 0;
    return doc;
  }
  if (IsAudioReply(info) && !reply.empty()) {
    audio = std::move(reply);
    return Json::Value(Json::objectValue);
  }
  // A proxy's or portal's page, or an empty body: a failed request.
  Json::Value failed = TransportFailure(0);
  failed["http_status"] = static_cast<Json::Int64>(info.httpStatus);
  return failed;
}

Json::Value SpeechClient::Recognize(const unsigned char* data, int length,
                                    const std::string& format, int rate,
                                    const ParamMap& options, const CancelCheck& cancel) {
  Json::Value failure;
  const std::string token = ObtainAccessToken(cancel, &failure);
  if (token.empty()) return failure;
  Json::Value document(Json::objectValue);
  for (const auto& [key, value] : options) document[key] = value;
  // Null data or a length of 0 or less becomes an empty recording, which is still sent.
  const size_t size = data && length > 0 ? static_cast<size_t>(length) : 0;
  document["speech"] = Base64Encode(data, size);
  document["format"] = format;
  document["rate"] = std::to_string(rate);
  document["channel"] = "1";
  document["token"] = token;
  document["cuid"] = credentials_.apiKey;
  // Counts the raw bytes, not the Base64 text: 3 bytes encode to 4 characters, yet len is 3.
  document["len"] = static_cast<Json::Int64>(size);
  std::string reply;
  const int code = transport_.PostJson(endpoints_.recognitionUrl, document, reply, nullptr, cancel);
  if (code != 0) return TransportFailure(code);
  Json::Value doc;
  // No "curl_error_code" is added here, unlike in Synthesize: ClassifyRecognitionReply takes even
  // a 0 there for a transport failure.
  if (ParseJson(reply, doc) && doc.isObject()) return doc;
  return Json::Value(Json::objectValue);
}

}  // namespace vl
