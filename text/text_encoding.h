#pragma once
// Which of the four shapes a text file has, and how many characters it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/codes.h"
#include "text/char_scan.h"

namespace vl {

// The read size of the encoding decision, which reads the whole file.
constexpr size_t kDetectBlockBytes = 64 * 1024;
// The counting read size; characters cut by a block end are carried over.
constexpr size_t kCountBlockBytes = 1600;

// A byte-order mark decides first (EF BB BF: kUtf8Mark, FF FE or FE FF:
// kUtf16). Without one, the whole file decides, in one pass: valid UTF-8
// holding non-ASCII characters is kUtf8, else valid GBK (pure ASCII
// included) is kAnsi, else the form with fewer bytes that are no character
// of it (kUtf8 on a tie). kUnreadable when the file cannot be opened or read.
TextEncoding DetectTextEncoding(const std::string& path);
// The same decision for the whole text in memory.
TextEncoding DetectTextEncodingOf(const char* data, size_t size);

// True when the file opens and holds no byte above 0x7F (and no mark):
// such a text reads the same in every encoding the program knows. False
// too when it cannot be read.
bool HoldsOnlyAscii(const std::string& path);

// Characters of the text as read in text mode (CR LF is one character, the
// mark is none); invalid bytes count one character each. 0 when the file
// cannot be opened or the encoding is kUnreadable.
int64_t CountTextCharacters(const std::string& path, TextEncoding encoding);

// The byte layout for an encoding given the text's first bytes, and the
// length of the mark to skip. False for kUnreadable (or a number that names
// no encoding). UTF-16 without a mark is taken as little-endian.
bool ResolveTextForm(TextEncoding encoding, const uint8_t* head, size_t size, TextForm& form, size_t& markLength);

}  // namespace vl
