#pragma once
// File names as the terminal and JSON readers get them. A name is bytes:
// it may hold escape sequences that would drive the terminal, or bytes that
// are not UTF-8 and would make a JSON line invalid.
#include <string>

namespace vlcli {

// The name for a terminal line: vl::ShownText (control characters,
// bidirectional controls and bytes that are not UTF-8 escaped), as the
// window shows it.
std::string ShownOnTerminal(const std::string& text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text);

// A JSON string literal for text: UTF-8 kept, control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD, so the line is always valid
// UTF-8 JSON.
std::string JsonQuote(const std::string& text);

// Base64 of the exact bytes, for "source_bytes" beside a name that is not
// UTF-8.
std::string Base64Of(const std::string& bytes);

}  // namespace vlcli
