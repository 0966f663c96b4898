#pragma once
// The helper's two directions, chosen from the paths' extensions.
#include <string>

namespace b3p {

enum class Direction { kDocumentToText, kTextToDoc, kTextToDocx, kUnknown };

Direction DirectionOf(const std::string& input, const std::string& output);

// Runs one conversion; false with a one-line reason. The output is not
// emptied here (the caller does that on failure).
bool Convert(const std::string& input, const std::string& output, std::string& why);

}  // namespace b3p
