#pragma once
// Caps that keep the helper's memory bounded whatever a document claims.
#include <cstddef>

namespace b3p {

// Largest word/document.xml we inflate; a zip bomb stops here.
constexpr size_t kMaxDocumentXmlBytes = 128u * 1024 * 1024;
// Largest stream we take from a Word 97-2003 file.
constexpr size_t kMaxDocStreamBytes = 256u * 1024 * 1024;
// Largest text file we turn into a document.
constexpr size_t kMaxTextBytes = 64u * 1024 * 1024;

}  // namespace b3p
