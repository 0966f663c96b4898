#include "cloud/json_fields.h"

#include <json/reader.h>

#include <memory>

namespace vl {

bool ParseJson(const std::string& text, Json::Value& out) {
  out = Json::Value();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  const char* begin = text.data();
  try {
    if (reader->parse(begin, begin + text.size(), &out, &errors)) return true;
  } catch (const std::exception&) {
    // Deeply nested input makes the reader throw; it is no usable reply.
  }
  out = Json::Value();
  return false;
}

std::string IntegerMemberText(const Json::Value& object, const char* key) {
  if (!object.isObject() || !object.isMember(key)) return "";
  const Json::Value& v = object[key];
  if (v.isInt64()) return std::to_string(v.asInt64());
  if (v.isUInt64()) return std::to_string(v.asUInt64());
  return "";
}

std::string NumberMemberText(const Json::Value& object, const char* key) {
  const std::string number = IntegerMemberText(object, key);
  if (!number.empty()) return number;
  const std::string text = StringMemberText(object, key);
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.size() > 20) return "";
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return "";
  }
  // Leading zeros dropped, so "0500" compares equal to 500.
  size_t first = digits;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  const std::string value = text.substr(first);
  return value == "0" ? value : text.substr(0, digits) + value;
}

std::string ServiceMessage(const Json::Value& reply) {
  if (!reply.isObject() || !reply.isMember("err_msg") || !reply["err_msg"].isString()) return "";
  std::string message;
  for (char c : reply["err_msg"].asString()) {
    if (message.size() >= 300) break;
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) message.push_back(c);
  }
  return message;
}

std::string StringMemberText(const Json::Value& object, const char* key) {
  if (!object.isObject() || !object.isMember(key)) return "";
  const Json::Value& v = object[key];
  return v.isString() ? v.asString() : "";
}

bool FirstResultText(const Json::Value& object, std::string& text) {
  if (!object.isObject() || !object.isMember("result")) return false;
  const Json::Value& result = object["result"];
  if (!result.isArray() || result.empty() || !result[0].isString()) return false;
  text = result[0].asString();
  return true;
}

}  // namespace vl
