#pragma once
// Reads a whole text file of any of the four shapes as UTF-8.
#include <cstddef>
#include <string>

#include "model/codes.h"

namespace vl {

// Detects the encoding, drops the mark, decodes to valid UTF-8 (invalid
// bytes become U+FFFD) and turns CR LF into LF. False with a reason when the
// file cannot be read or is larger than `maxBytes`.
bool ReadTextFileAsUtf8(const std::string& path, size_t maxBytes, std::string& utf8,
                        std::string& why);

// The same for bytes in memory, with their encoding code.
bool DecodeTextAsUtf8(const std::string& bytes, TextEncoding encoding, std::string& utf8);

}  // namespace vl
