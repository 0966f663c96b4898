#pragma once
// A minimal .docx package holding plain text.
#include <string>

namespace b3p {

// The text's lines become paragraphs, tabs become tab elements. Characters
// XML cannot hold are left out. False with a reason when writing fails.
bool WriteDocx(const std::string& path, const std::string& utf8, std::string& why);

// The document.xml part for the text.
std::string TextToDocumentXml(const std::string& utf8);

}  // namespace b3p
