#pragma once
#include <string>

namespace vl {

// RFC 4648 standard alphabet with "=" padding; false for any other input
// (wrong length, bad character, padding in the middle).
bool Base64Decode(const std::string& text, std::string& out);

}  // namespace vl
