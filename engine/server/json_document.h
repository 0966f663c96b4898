#pragma once
// Reading a request body that must be one JSON object.
#include <string>

#include <json/value.h>

namespace vl {

// Parses text into doc; false unless it is well-formed JSON whose top level
// is an object. Nesting deeper than a request ever needs is refused rather
// than recursed into.
bool ParseJsonObject(const std::string& text, Json::Value& doc);

}  // namespace vl
