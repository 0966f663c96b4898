#pragma once
// Decoding of query strings and form bodies.
#include <map>
#include <string>

namespace vl {

// "%XX" to the byte, "+" to a blank; false on a broken escape.
bool DecodeComponent(const std::string& text, std::string& out);

// Adds every "key=value" of text (separated by '&') to fields; empty pieces
// are skipped, a key already present keeps its first value. False when an
// escape is broken.
bool ParseUrlEncoded(const std::string& text, std::map<std::string, std::string>& fields);

// The value of key in fields; empty when it is missing.
std::string FormField(const std::map<std::string, std::string>& fields, const std::string& key);

}  // namespace vl
