#pragma once
// Character boundaries in the four shapes a text file can have. Every
// reader of text files (counting, segments, the document helper) walks the
// bytes with these, so they all agree on where a character starts and ends.
#include <cstddef>
#include <cstdint>

namespace vl {

// The byte layout of a file's text, after its encoding code and mark.
enum class TextForm { kGbk, kUtf8, kUtf16Le, kUtf16Be };

// One scanned character: its length in bytes and, for the Unicode forms,
// its code point. `length` 0 means "valid so far but incomplete: need more
// bytes". An invalid byte (or unpaired surrogate) gives valid=false and the
// length to skip; readers show it as U+FFFD.
struct ScannedChar {
  size_t length = 0;
  bool valid = true;
  char32_t codePoint = 0;
};

inline ScannedChar Invalid(size_t length) { return ScannedChar{length, false, 0xFFFD}; }

// GB18030 as used for code page 936: ASCII, two-byte pairs and four-byte
// sequences. The code point is not computed (iconv does that).
inline ScannedChar ScanGbk(const uint8_t* p, size_t n) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) return ScannedChar{1, true, b0};
  if (b0 == 0x80 || b0 == 0xFF) return Invalid(1);
  if (n < 2) return ScannedChar{};
  uint8_t b1 = p[1];
  if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFE)) return ScannedChar{2, true, 0};
  if (b1 < 0x30 || b1 > 0x39) return Invalid(1);
  if (n < 3) return ScannedChar{};
  if (p[2] < 0x81 || p[2] > 0xFE) return Invalid(1);
  if (n < 4) return ScannedChar{};
  if (p[3] < 0x30 || p[3] > 0x39) return Invalid(1);
  return ScannedChar{4, true, 0};
}

// UTF-8 with the usual strictness: no overlong forms, no surrogates,
// nothing above U+10FFFF.
inline ScannedChar ScanUtf8(const uint8_t* p, size_t n) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) return ScannedChar{1, true, b0};
  size_t len;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2; cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3; cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4; cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return Invalid(1);
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return ScannedChar{};
    uint8_t b = p[i];
    uint8_t min = i == 1 ? lo : 0x80;
    uint8_t max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) return Invalid(1);
    cp = (cp << 6) | (b & 0x3F);
  }
  return ScannedChar{len, true, cp};
}

inline char16_t Utf16Unit(const uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1])
                   : static_cast<char16_t>((p[1] << 8) | p[0]);
}

// UTF-16 code units of either byte order; a surrogate pair is one character.
inline ScannedChar ScanUtf16(const uint8_t* p, size_t n, bool bigEndian) {
  if (n < 2) return ScannedChar{};
  char16_t u = Utf16Unit(p, bigEndian);
  if (u < 0xD800 || u > 0xDFFF) return ScannedChar{2, true, u};
  if (u >= 0xDC00) return Invalid(2);
  if (n < 4) return ScannedChar{};
  char16_t v = Utf16Unit(p + 2, bigEndian);
  if (v < 0xDC00 || v > 0xDFFF) return Invalid(2);
  char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
  return ScannedChar{4, true, cp};
}

inline ScannedChar ScanChar(TextForm form, const uint8_t* p, size_t n) {
  switch (form) {
    case TextForm::kGbk: return ScanGbk(p, n);
    case TextForm::kUtf8: return ScanUtf8(p, n);
    case TextForm::kUtf16Le: return ScanUtf16(p, n, false);
    case TextForm::kUtf16Be: return ScanUtf16(p, n, true);
  }
  return Invalid(1);
}

// Size of one code unit: 2 for UTF-16, 1 otherwise.
inline size_t UnitSize(TextForm form) {
  return form == TextForm::kUtf16Le || form == TextForm::kUtf16Be ? 2 : 1;
}

// Like ScanChar, but at the end of the data an incomplete character is
// taken as invalid. Needs n >= UnitSize(form): a lone odd byte at the end
// of UTF-16 text is no character at all and callers drop it.
inline ScannedChar ScanCharAtEnd(TextForm form, const uint8_t* p, size_t n) {
  ScannedChar c = ScanChar(form, p, n);
  if (c.length != 0) return c;
  return Invalid(UnitSize(form));
}

}  // namespace vl
