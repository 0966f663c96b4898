#pragma once
// Whether a text file holds text worth sending to a speech service.
#include <string>

#include "model/codes.h"

namespace vl {

constexpr const char* kNoReadableText = "the file holds no readable text";
constexpr const char* kUtf16WithoutMark =
    "the file looks like UTF-16 text without a byte-order mark; save it as UTF-8 or as UTF-16 "
    "with a mark";

// "" when the file, read with its encoding code, holds text (or nothing but
// blanks, which the caller reports as an empty text). Otherwise the reason:
// kUtf16WithoutMark when every other byte is a NUL, kNoReadableText when
// the file holds only control characters and bytes that are no character,
// or far more of them than readable characters (a binary file).
// "" as well when the file cannot be read: the reader reports that.
std::string TextProblemOf(const std::string& path, TextEncoding encoding);

}  // namespace vl
