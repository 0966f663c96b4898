#pragma once
// Strict Base64 decoding (RFC 4648 standard alphabet) of the recognition
// request's "speech" member.
#include <string>

namespace vl::local {

// Decodes text into *bytes. "=" padding may be present (then it must be
// correct) or left off; any other character, or a length no encoder makes,
// is a failure.
bool DecodeBase64(const std::string& text, std::string* bytes);

}  // namespace vl::local
