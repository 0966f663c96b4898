#pragma once
// Writing the helper's text output and emptying it after a failure.
#include <string>

namespace b3p {

// The text as UTF-8 with a byte-order mark, replacing the file's content.
bool WriteUtf8Text(const std::string& path, const std::string& utf8, std::string& why);

// Leaves an existing output file empty (never creates one).
void EmptyOutput(const std::string& path);

}  // namespace b3p
