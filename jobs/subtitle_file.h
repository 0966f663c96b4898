#pragma once
// Writes a subtitle file's text, every write checked.
#include <string>

namespace vl {

// "" when the whole text is in the file, else why it is not.
std::string WriteSubtitleFile(const std::string& path, const std::string& body);

}  // namespace vl
