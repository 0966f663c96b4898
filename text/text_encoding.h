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

// How much of the file's start decides between UTF-8 and GBK.
constexpr size_t kDetectSampleBytes = 64 * 1024;
// The counting read size; characters cut by a block end are carried over.
constexpr size_t kCountBlockBytes = 1600;

// A byte-order mark decides first (EF BB BF: 3, FF FE or FE FF: 2). Without
// one, a sample of the file's start decides: valid UTF-8 holding non-ASCII
// bytes is 1, else valid GBK (pure ASCII included) is 0, else 1.
// -1 when the file cannot be opened or read.
int DetectTextEncoding(const std::string& path);
// The same decision for bytes in memory; `complete` says the bytes are the
// whole text (so a character cut at the end is an error, not a sample cut).
int DetectTextEncodingOf(const char* data, size_t size, bool complete);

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
