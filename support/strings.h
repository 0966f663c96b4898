#pragma once
// Text conversions between the program's string kinds.
//
// On this platform every narrow string (paths, typed text, settings) is UTF-8;
// the "ANSI" and "OEM" code pages of the original design are UTF-8 too. Code
// page 936 (GBK, read as GB18030) exists only for text files detected as
// ANSI, through iconv. Wide strings are UTF-16 in std::u16string.
#include <string>

namespace vl {

// The four converters with an optional error text. They return true on
// success and leave `result` untouched on failure. Invalid input is a failure,
// never a crash or a read past the end.
bool Acsi2WideByte(const std::string& in, std::u16string& result, std::string* error = nullptr);
bool WideByte2Acsi(const std::u16string& in, std::string& result, std::string* error = nullptr);
bool Unicode2Utf8(const std::u16string& in, std::string& result, std::string* error = nullptr);
bool Utf82Unicode(const std::string& in, std::u16string& result, std::string* error = nullptr);

// Compositions: empty result when a step fails.
std::string Acsi2Utf8(const std::string& in);
std::string Utf82Acsi(const std::string& in);

// Plain converters: empty result on failure.
std::u16string Utf8ToWide(const std::string& in);
std::string WideToUtf8(const std::u16string& in);

// Code page 936 (GB18030, a superset of GBK) <-> UTF-8, through iconv.
// Empty result and false when the input is not valid in the source encoding.
bool Gbk2Utf8(const std::string& gbk, std::string& utf8);
bool Utf82Gbk(const std::string& utf8, std::string& gbk);

// Validity checks used by encoding detection. `allowTruncatedTail` accepts
// an incomplete character at the very end (a sample cut mid-character).
bool IsValidUtf8(const char* data, size_t size, bool allowTruncatedTail = false);
bool IsValidGbk(const char* data, size_t size, bool allowTruncatedTail = false);

// Appends the UTF-8 form of one code point; surrogates and values past
// U+10FFFF become U+FFFD, so the output is always valid UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Length of the longest prefix of `data` that ends on a complete UTF-8
// character (never cuts inside a multi-byte sequence).
size_t Utf8CompletePrefix(const char* data, size_t size);

}  // namespace vl
