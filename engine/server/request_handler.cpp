/*
 * Routes a request by exact path to one of three handlers, which merge fields from the body into
 * params, check them and call the backend only when each check has passed. The first failed check
 * decides the reply, so the order of the checks settles which error a request with several faults
 * gets. HandleServiceRequest takes the request by value; the handlers edit that copy in place and
 * hand it on to the backend.
 */
#include "engine/server/request_handler.h"

#include <json/value.h>

#include <set>

#include "engine/server/base64_decode.h"
#include "engine/server/json_document.h"
#include "engine/server/service_replies.h"
#include "engine/server/url_form.h"

namespace vl {

// The header's extern declarations give these const arrays external linkage; without that include
// they would be local to this file.
const char kTokenPath[] = "/oauth/2.0/token";
const char kSynthesisPath[] = "/text2audio";
const char kRecognitionPath[] = "/server_api";

namespace {

constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxSpeechSeconds = 60;

using Fields = std::map<std::string, std::string>;

bool IsFormBody(const ServiceRequest& req) {
  // Matches the prefix only, so a trailing "; charset=utf-8" is accepted. The comparison is
  // case-sensitive.
  return req.contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
}

// "0".."max", digits only.
bool IsSmallNumber(const std::string& text, int max) {
  // The cap of four characters keeps std::stoi below from overflowing. Leading zeros count towards
  // it: "0015" passes as 15, "00015" is refused.
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(text) <= max;
}

ServiceReply NotFound() {
  ServiceReply reply;
  reply.status = 404;
  reply.body = "{\"error\":\"not_found\"}";
  return reply;
}

ServiceReply HandleToken(ISpeechBackend& backend, ServiceRequest& req) {
  // Must come before the field checks, which read the merged params. Any other method or content
  // type skips it and is judged on the fields params already held.
  if (req.method == "POST" && IsFormBody(req) && !ParseUrlEncoded(req.body, req.params)) {
    return MakeTokenError(400, "invalid_request", "malformed form body");
  }
  if (FormField(req.params, "grant_type") != "client_credentials") {
    return MakeTokenError(400, "unsupported_grant_type",
                           "The authorization grant type is not supported");
  }
  if (FormField(req.params, "client_id").empty()) {
    return MakeTokenError(400, "invalid_client", "unknown client id");
  }
  if (FormField(req.params, "client_secret").empty()) {
    return MakeTokenError(401, "invalid_client", "Client authentication failed");
  }
  return backend.Token(req);
}

// Empty when the synthesis fields are acceptable, else the error text.
std::string SynthesisFieldError(const Fields& f) {
  static const std::set<std::string> kVoices = {"0", "1", "3", "4", "5", "103", "106", "110", "111"};
  static const std::set<std::string> kAudioEncodings = {"3", "4", "5", "6"};
  const std::string tex = FormField(f, "tex");
  if (tex.empty()) return "param tex is empty";
  // Counts bytes of the decoded text, not characters: at three UTF-8 bytes each, 1365 Chinese
  // characters fit.
  if (tex.size() > kMaxTextBytes) return "param tex is too long";
  if (FormField(f, "cuid").empty()) return "param cuid is empty";
  if (FormField(f, "ctp") != "1") return "param ctp error";
  if (FormField(f, "lan") != "zh") return "param lan error";
  for (const char* key : {"spd", "pit", "vol"}) {
    // Optional fields are checked only when present, so leaving out "spd" is fine while "spd=16"
    // is an error.
    if (f.count(key) && !IsSmallNumber(FormField(f, key), 15)) return std::string("param ") + key + " error";
  }
  if (f.count("per") && !kVoices.count(FormField(f, "per"))) return "param per error";
  if (f.count("aue") && !kAudioEncodings.count(FormField(f, "aue"))) return "param aue error";
  return "";
}

ServiceReply HandleSynthesis(ISpeechBackend& backend, ServiceRequest& req) {
  if (req.method != "POST") return NotFound();
  if (IsFormBody(req) && !ParseUrlEncoded(req.body, req.params)) {
    return MakeSynthesisError(501, "param form body error");
  }
  // Comes before the field checks, so a request lacking both tok and tex gets 502, not 501. Only
  // presence is tested here.
  if (FormField(req.params, "tok").empty()) {
    return MakeSynthesisError(502, "access token invalid or no longer valid");
  }
  const std::string problem = SynthesisFieldError(req.params);
  if (!problem.empty()) return MakeSynthesisError(501, problem);
  return backend.Synthesize(req);
}

// A JSON scalar as text: strings as they are, integers in decimal.
bool ScalarText(const Json::Value& v, std::string& out) {
  if (v.isString()) {
    out = v.asString();
    return true;
  }
  // jsoncpp also counts a real number with no fraction as an integer, so 16000.0 becomes "16000".
  // The unsigned branch below is left with values above the Int64 maximum. Booleans, null,
  // fractions, arrays and objects give false.
  if (v.isInt64()) {
    out = std::to_string(v.asInt64());
    return true;
  }
  if (v.isUInt64()) {
    out = std::to_string(v.asUInt64());
    return true;
  }
  return false;
}

ServiceReply HandleRecognition(ISpeechBackend& backend, ServiceRequest& req) {
  if (req.method != "POST") return NotFound();
  Json::Value doc;
  if (!ParseJsonObject(req.body, doc)) return MakeRecognitionError(3300, "speech param error: no JSON object");
  for (const std::string& name : doc.getMemberNames()) {
    std::string text;
    // A scalar in the document overwrites a query field of the same name; a member that is not
    // scalar leaves the query's value standing. The speech text stays out of params because it is
    // decoded separately below.
    if (name != "speech" && ScalarText(doc[name], text)) req.params[name] = text;
  }
  const Fields& f = req.params;
  if (FormField(f, "token").empty()) return MakeRecognitionError(3302, "authentication failed");
  if (FormField(f, "cuid").empty()) return MakeRecognitionError(3300, "speech param error: cuid");
  if (FormField(f, "channel") != "1") return MakeRecognitionError(3300, "speech param error: channel");
  static const std::set<std::string> kFormats = {"pcm", "wav", "amr", "m4a"};
  if (!kFormats.count(FormField(f, "format"))) return MakeRecognitionError(3312, "format error");
  const std::string rate = FormField(f, "rate");
  if (rate != "16000" && rate != "8000") return MakeRecognitionError(3311, "rate error");
  // isString must come first, since asString throws on an array or object. A missing member reads
  // as null and is refused here too.
  if (!doc["speech"].isString() || !Base64Decode(doc["speech"].asString(), req.speech) ||
      req.speech.empty()) {
    return MakeRecognitionError(3300, "speech param error: speech");
  }
  // len is the size after base64 decoding, compared as text, so "0320" does not match 320 bytes.
  if (FormField(f, "len") != std::to_string(req.speech.size())) {
    return MakeRecognitionError(3300, "speech param error: len");
  }
  // Two bytes per sample: 16000 * 2 * 60 allows 1,920,000 bytes, and a rate of 8000 allows
  // 960,000. Other formats get no length check here. The rate was checked above, so std::stoi
  // cannot fail.
  if (FormField(f, "format") == "pcm" &&
      req.speech.size() > static_cast<size_t>(std::stoi(rate)) * 2 * kMaxSpeechSeconds) {
    return MakeRecognitionError(3308, "speech too long");
  }
  return backend.Recognize(req);
}

}  // namespace

ServiceReply HandleServiceRequest(ISpeechBackend& backend, ServiceRequest request) {
  if (request.path == kTokenPath) return HandleToken(backend, request);
  if (request.path == kSynthesisPath) return HandleSynthesis(backend, request);
  if (request.path == kRecognitionPath) return HandleRecognition(backend, request);
  return NotFound();
}

}  // namespace vl
