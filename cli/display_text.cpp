#include "cli/display_text.h"

#include <cstdio>

#include "cloud/base64.h"
#include "support/shown_text.h"

namespace vlcli {
namespace {

// Length of the well-formed UTF-8 sequence at p (1-4), or 0 when the bytes
// there are not one.
size_t SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned min = 0;
  unsigned cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

template <typename Visit>
void ForEachSequence(const std::string& text, Visit visit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceLength(p + i, text.size() - i);
    visit(p + i, n);
    i += n == 0 ? 1 : n;
  }
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  bool valid = true;
  ForEachSequence(text, [&](const unsigned char*, size_t n) { valid = valid && n != 0; });
  return valid;
}

std::string ShownOnTerminal(const std::string& text) { return vl::ShownText(text); }

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  ForEachSequence(text, [&](const unsigned char* p, size_t n) {
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      return;
    }
    if (n > 1) {
      out.append(reinterpret_cast<const char*>(p), n);
      return;
    }
    const unsigned char c = p[0];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  });
  return out + "\"";
}

std::string Base64Of(const std::string& bytes) {
  return vl::Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace vlcli
