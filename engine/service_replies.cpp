/*
 * Builds service replies from a status, a content type and a body. The JSON ones fill a
 * Json::Value that JsonReply serializes, while the audio reply carries its bytes unchanged.
 * Synthesis and recognition errors go out with status 200, so a client must look at err_no; a
 * token error carries the status its caller passes.
 */
#include "engine/service_replies.h"

#include <json/writer.h>

#include <atomic>
#include <chrono>

namespace vl {

namespace {

std::string Compact(const Json::Value& doc) {
  Json::StreamWriterBuilder builder;
  // Empty indentation makes jsoncpp write the document on one line.
  builder["indentation"] = "";
  return Json::writeString(builder, doc);
}

ServiceReply JsonReply(int status, const Json::Value& doc) {
  ServiceReply reply;
  reply.status = status;
  reply.contentType = "application/json";
  reply.body = Compact(doc);
  return reply;
}

// Log ids like the service's: unique per process run, no meaning.
Json::UInt64 NextLogId() {
  static std::atomic<Json::UInt64> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto base = static_cast<Json::UInt64>(
      std::chrono::duration_cast<std::chrono::seconds>(now).count());
  // The seconds sit above the last six digits, which hold the counter: at second 1700000000 the
  // first call gives 1700000000000001. The atomic increment gives concurrent calls different
  // counts.
  return base * 1000000 + (++counter % 1000000);
}

}  // namespace

ServiceReply MakeTokenReply(const std::string& token, long long expiresIn) {
  Json::Value doc(Json::objectValue);
  doc["access_token"] = token;
  // Where Json::Int64 is long, a bare long long would be ambiguous between Json::Value's
  // constructors.
  doc["expires_in"] = static_cast<Json::Int64>(expiresIn);
  doc["refresh_token"] = "";
  doc["scope"] = "audio_voice_assistant_get audio_tts_post public";
  doc["session_key"] = "";
  doc["session_secret"] = "";
  return JsonReply(200, doc);
}

ServiceReply MakeTokenError(int status, const std::string& error, const std::string& description) {
  Json::Value doc(Json::objectValue);
  doc["error"] = error;
  doc["error_description"] = description;
  return JsonReply(status, doc);
}

ServiceReply MakeSynthesisError(int errNo, const std::string& message) {
  Json::Value doc(Json::objectValue);
  doc["err_no"] = errNo;
  doc["err_msg"] = message;
  doc["err_subcode"] = errNo;
  // A JSON number here, whereas the recognition replies send their ids as strings.
  doc["tts_logid"] = NextLogId();
  return JsonReply(200, doc);
}

ServiceReply MakeAudioReply(std::string mp3) {
  ServiceReply reply;
  reply.status = 200;
  reply.contentType = "audio/mp3";
  // The parameter is taken by value, so a caller can move its buffer in and the audio is not
  // copied.
  reply.body = std::move(mp3);
  return reply;
}

ServiceReply MakeRecognitionError(int errNo, const std::string& message) {
  Json::Value doc(Json::objectValue);
  doc["err_no"] = errNo;
  doc["err_msg"] = message;
  doc["sn"] = std::to_string(NextLogId());
  return JsonReply(200, doc);
}

ServiceReply MakeRecognitionResult(const std::string& text) {
  Json::Value doc(Json::objectValue);
  doc["corpus_no"] = std::to_string(NextLogId());
  doc["err_msg"] = "success.";
  doc["err_no"] = 0;
  doc["result"] = Json::Value(Json::arrayValue);
  // The text is wrapped in an array even though there is just one; an empty text still gives one
  // empty element.
  doc["result"].append(text);
  // A second call, so sn differs from corpus_no within the same reply.
  doc["sn"] = std::to_string(NextLogId());
  return JsonReply(200, doc);
}

}  // namespace vl
