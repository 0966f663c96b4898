#pragma once
// The text of a .docx package's main document.
#include <string>

namespace b3p {

// Paragraphs become lines; tabs, breaks and table cells keep their layout
// (cells separated by tabs, rows by lines); deleted text and field codes are
// left out, field results kept. False with a one-line reason otherwise.
bool ReadDocxText(const std::string& path, std::string& utf8, std::string& why);

// The same for document.xml already in memory.
bool DocumentXmlToText(const char* xml, size_t size, std::string& utf8, std::string& why);

}  // namespace b3p
