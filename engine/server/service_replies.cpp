/*
 * Builds ServiceReply values: the JSON ones fill a document and go through MakeJsonReply, while
 * audio is moved straight into the body. Token errors carry the caller's HTTP status, but
 * synthesis and recognition errors are sent with 200 and hold their code in err_no, so a client
 * has to look past the status to tell them from success.
 */
#include "engine/server/service_replies.h"

#include <json/writer.h>

#include <atomic>
#include <chrono>

namespace vl {

ServiceReply MakeJsonReply(int status, const Json::Value& doc) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  ServiceReply reply;
  reply.status = status;
  reply.contentType = "application/json";
  reply.body = Json::writeString(builder, doc);
  return reply;
}

unsigned long long NextReplyId() {
  static std::atomic<unsigned long long> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto base = static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::seconds>(now).count());
  // Seconds take the upper digits and the counter the lower six: second 1700000000 with counter 42
  // gives 1700000000000042. The atomic increment gives concurrent callers different counts.
  return base * 1000000 + (++counter % 1000000);
}

ServiceReply MakeTokenReply(const std::string& token, long long expiresIn) {
  Json::Value doc(Json::objectValue);
  doc["access_token"] = token;
  // The cast picks one Json::Value constructor; long long can be a distinct type from Json::Int64,
  // which would make the call ambiguous.
  doc["expires_in"] = static_cast<Json::Int64>(expiresIn);
  doc["refresh_token"] = "";
  doc["scope"] = "audio_voice_assistant_get audio_tts_post public";
  doc["session_key"] = "";
  doc["session_secret"] = "";
  return MakeJsonReply(200, doc);
}

ServiceReply MakeTokenError(int status, const std::string& error, const std::string& description) {
  Json::Value doc(Json::objectValue);
  doc["error"] = error;
  doc["error_description"] = description;
  return MakeJsonReply(status, doc);
}

ServiceReply MakeSynthesisError(int errNo, const std::string& message) {
  Json::Value doc(Json::objectValue);
  doc["err_no"] = errNo;
  doc["err_msg"] = message;
  doc["err_subcode"] = errNo;
  doc["tts_logid"] = static_cast<Json::UInt64>(NextReplyId());
  return MakeJsonReply(200, doc);
}

ServiceReply MakeAudioReply(std::string mp3) { return MakeAudioReply(std::move(mp3), "audio/mp3"); }

ServiceReply MakeAudioReply(std::string audio, const std::string& contentType) {
  ServiceReply reply;
  reply.status = 200;
  reply.contentType = contentType;
  reply.body = std::move(audio);
  return reply;
}

ServiceReply MakeRecognitionError(int errNo, const std::string& message) {
  Json::Value doc(Json::objectValue);
  doc["err_no"] = errNo;
  doc["err_msg"] = message;
  doc["sn"] = std::to_string(NextReplyId());
  return MakeJsonReply(200, doc);
}

ServiceReply MakeRecognitionResult(const std::string& text) {
  Json::Value doc(Json::objectValue);
  doc["corpus_no"] = std::to_string(NextReplyId());
  doc["err_msg"] = "success.";
  doc["err_no"] = 0;
  doc["result"] = Json::Value(Json::arrayValue);
  // The result is an array of one element, even when text is empty.
  doc["result"].append(text);
  // A second call, so sn differs from corpus_no within one reply.
  doc["sn"] = std::to_string(NextReplyId());
  return MakeJsonReply(200, doc);
}

}  // namespace vl
