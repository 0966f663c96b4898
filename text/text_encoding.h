#pragma once
// Which of the four shapes a text file has, and how many characters it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/char_scan.h"

namespace vl {

// Encoding codes, as stored in FileItem::textEncoding.
enum TextEncoding : int {
  kEncodingUnreadable = -1,
  kEncodingAnsi = 0,      // code page 936 (GB18030)
  kEncodingUtf8 = 1,      // UTF-8 without mark
  kEncodingUtf16 = 2,     // UTF-16 with mark, either byte order
  kEncodingUtf8Mark = 3,  // UTF-8 with mark
};

// The read size of the encoding decision, which reads the whole file.
constexpr size_t kDetectBlockBytes = 64 * 1024;
// The counting read size; characters cut by a block end are carried over.
constexpr size_t kCountBlockBytes = 1600;

// A byte-order mark decides first (EF BB BF: 3, FF FE or FE FF: 2). Without
// one, the whole file decides, in one pass: valid UTF-8 holding non-ASCII
// characters is 1, else valid GBK (pure ASCII included) is 0, else the form
// with fewer bytes that are no character of it (1 on a tie).
// -1 when the file cannot be opened or read.
int DetectTextEncoding(const std::string& path);
// The same decision for the whole text in memory.
int DetectTextEncodingOf(const char* data, size_t size);

// Characters of the text as read in text mode (CR LF is one character, the
// mark is none); invalid bytes count one character each. 0 when the file
// cannot be opened or the code is not 0..3.
int64_t CountTextCharacters(const std::string& path, int encoding);

// The byte layout for an encoding code given the text's first bytes, and the
// length of the mark to skip. False for codes outside 0..3. UTF-16 without a
// mark is taken as little-endian.
bool ResolveTextForm(int encoding, const uint8_t* head, size_t size, TextForm& form,
                     size_t& markLength);

}  // namespace vl
