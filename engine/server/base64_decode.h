#pragma once
// Strict Base64 decoding (RFC 4648 standard alphabet) of the recognition
// document's "speech" member.
#include <string>

namespace vl {

// Whether the "=" padding to a multiple of four characters must be there.
// The request handler insists on it, as the service does; the local engine
// also takes text whose padding was left off (clients differ).
enum class Base64Padding { kRequired, kOptional };

// Decodes text into out. Padding, when present, must be correct; any other
// character, padding in the middle, a length no encoder makes, or non-zero
// leftover bits in the last group (text no encoder makes) is a failure.
bool Base64Decode(const std::string& text, std::string& out,
                  Base64Padding padding = Base64Padding::kRequired);

}  // namespace vl
