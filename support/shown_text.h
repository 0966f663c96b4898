#pragma once
// Outside text (file names above all) as a reader is shown it, on a
// terminal or in the window. A name is bytes: it may hold escape sequences
// that would drive a terminal, formatting controls that would show it in
// another order ("txt.exe" from "exe.txt"), or bytes that are not UTF-8.
#include <string>

namespace vl {

// Control characters (C0, DEL, C1), the bidirectional formatting controls
// (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) and the line and
// paragraph separators (U+2028, U+2029) written as \n, \r, \t, \xNN or
// \uXXXX, and bytes that are not UTF-8 as \xNN; everything else as it is.
// The result is valid UTF-8 and reads in the order of the bytes.
std::string ShownText(const std::string& bytes);

// The length (1-4) of the well-formed UTF-8 sequence at bytes[at] and its
// code point in *cp, or 0 when the bytes there are not one (overlong forms,
// surrogates and values past U+10FFFF are not).
size_t Utf8SequenceAt(const std::string& bytes, size_t at, char32_t* cp);

}  // namespace vl
