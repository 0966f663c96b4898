#pragma once
// A minimal Word 97-2003 binary document holding plain text.
#include <string>

namespace b3p {

// Lines become paragraphs, tabs stay tabs; control characters Word gives a
// meaning of their own are left out. The document carries one piece of
// UTF-16 text, the piece table, one style ("Normal") and the character and
// paragraph property pages readers expect. False with a reason on failure.
bool WriteDoc(const std::string& path, const std::string& utf8, std::string& why);

// The UTF-16 document text for the UTF-8 text, ending in a paragraph mark.
std::u16string TextToDocChars(const std::string& utf8);

}  // namespace b3p
