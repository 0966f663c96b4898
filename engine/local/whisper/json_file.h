#pragma once
// A model's JSON file read whole into a value, with the reason when it
// cannot be. Size and nesting are bounded: a damaged or hostile file is
// refused in words, never a crash.
#include <string>

#include <json/value.h>

namespace vl {

bool ReadJsonFile(const std::string& path, Json::Value* out, std::string* reason);

// The same reader over text in memory (a weights file's header); false
// for text that is not JSON or nests too deep.
bool ParseJsonText(const std::string& text, Json::Value* out);

}  // namespace vl
