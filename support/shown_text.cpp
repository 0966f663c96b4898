/*
 * Turns arbitrary bytes into displayable text by decoding one UTF-8 sequence at a time and
 * swapping whatever fails to decode, or would act on the display, for a backslash escape. The
 * decoder returns a length; zero makes the caller escape a single byte and retry at the next one,
 * so the walk always moves forward. A backslash already in the input is copied as it is, so the
 * result is for reading, not for decoding back.
 */
#include "support/shown_text.h"

#include <cstdio>

namespace vl {
namespace {

// Characters that change how the text around them is ordered or broken
// into lines without being seen themselves.
bool Reorders(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

std::string Escaped(const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

// Callers keep at below bytes.size(), because the first byte is read before any length check.
size_t Utf8SequenceAt(const std::string& bytes, size_t at, char32_t* cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  const size_t left = bytes.size() - at;
  const unsigned char c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t n = 0;
  char32_t min = 0;
  char32_t value = 0;
  // C0 and C1 could start only overlong forms, so two-byte leads begin at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    value = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    value = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    value = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // E0 80 80 decodes to 0, below the three-byte minimum 0x800; ED A0 80 gives the surrogate
  // 0xD800. Both are refused here.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return n;
}

std::string ShownText(const std::string& bytes) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t n = Utf8SequenceAt(bytes, i, &cp);
    if (n == 0) {
      out += Escaped("\\x%02x", p[i]);
      ++i;
      continue;
    }
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      out += Escaped("\\x%02x", static_cast<unsigned>(cp));
    } else if ((cp >= 0x80 && cp < 0xA0) || Reorders(cp)) {
      out += Escaped("\\u%04x", static_cast<unsigned>(cp));
    } else {
      out.append(bytes, i, n);
    }
    i += n;
  }
  return out;
}

}  // namespace vl
