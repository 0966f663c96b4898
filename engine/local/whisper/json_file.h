#pragma once
// A JSON file read whole into a value, with the reason when it cannot be.
#include <string>

#include <json/value.h>

namespace vl {

bool ReadJsonFile(const std::string& path, Json::Value* out, std::string* reason);

}  // namespace vl
