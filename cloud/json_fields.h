#pragma once
// Type-checked access to the service's JSON, so a reply of an unexpected
// shape gives an empty/false result instead of a jsoncpp exception.
#include <string>

#include <json/value.h>

namespace vl {

// Parses text with jsoncpp's reader in its default settings. True only for a
// document that parses; `out` is set either way (null on failure).
bool ParseJson(const std::string& text, Json::Value& out);

// Decimal text of an integral number member of an object; "" when the
// document is no object, the member is missing or is no integral number.
std::string IntegerMemberText(const Json::Value& object, const char* key);

// As IntegerMemberText, and also for a string of decimal digits (an
// optional leading '-'), which some replies send in place of a number:
// {"err_no":"3301"} reads as "3301".
std::string NumberMemberText(const Json::Value& object, const char* key);

// A string member of an object, or "" when missing or of another type.
std::string StringMemberText(const Json::Value& object, const char* key);

// The service's own words for a refusal ("err_msg"), when it gave any:
// printable text only (it comes from the other end), one line, bounded.
std::string ServiceMessage(const Json::Value& reply);

// True and `text` = result[0] when "result" is an array whose first element
// is a string.
bool FirstResultText(const Json::Value& object, std::string& text);

}  // namespace vl
