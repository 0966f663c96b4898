#pragma once
// The text of a Word 97-2003 binary document.
#include <string>

namespace b3p {

// Reads the main document's text through the piece table: paragraphs become
// lines, table cells tabs and table rows lines, field codes are dropped and
// field results kept. False with a one-line reason (encrypted, damaged, not
// a Word document, older than Word 97).
bool ReadDocText(const std::string& path, std::string& utf8, std::string& why);

}  // namespace b3p
