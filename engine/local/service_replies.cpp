/*
 * Builds the JSON and audio replies of the local engine as ServiceReply values. The JSON builders
 * fill an object, write it through WriteCompactJson and leave the content type at the ServiceReply
 * default; only the token error sets a status. The one piece of shared state is the atomic counter
 * behind the serial numbers.
 */
#include "engine/local/service_replies.h"

#include <json/writer.h>

#include <atomic>
#include <chrono>

namespace vl::local {

std::string WriteCompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

std::string NextSerialNumber() {
  static std::atomic<unsigned long long> counter{0};
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  // The remainder is taken before the addition, so the suffix runs from 1000 to 9999 and keeps
  // four digits.
  return std::to_string(micros) + std::to_string(1000 + counter.fetch_add(1) % 9000);
}

ServiceReply TokenErrorReply(int status, const std::string& code, const std::string& text) {
  Json::Value v(Json::objectValue);
  v["error"] = code;
  v["error_description"] = text;
  ServiceReply reply;
  reply.status = status;
  reply.body = WriteCompactJson(v);
  return reply;
}

ServiceReply ServiceErrorReply(int errNo, const std::string& text) {
  Json::Value v(Json::objectValue);
  v["err_msg"] = text;
  v["err_no"] = errNo;
  v["sn"] = NextSerialNumber();
  ServiceReply reply;
  reply.body = WriteCompactJson(v);
  return reply;
}

ServiceReply RecognitionReply(const std::string& text) {
  Json::Value v(Json::objectValue);
  v["corpus_no"] = NextSerialNumber();
  v["err_msg"] = "success.";
  v["err_no"] = 0;
  v["result"] = Json::Value(Json::arrayValue);
  v["result"].append(text);
  // A second call moves the counter on, so this number differs from corpus_no.
  v["sn"] = NextSerialNumber();
  ServiceReply reply;
  reply.body = WriteCompactJson(v);
  return reply;
}

ServiceReply AudioReply(std::string bytes, const std::string& contentType) {
  ServiceReply reply;
  reply.contentType = contentType;
  reply.body = std::move(bytes);
  return reply;
}

}  // namespace vl::local
