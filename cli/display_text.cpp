/*
 * Makes arbitrary bytes fit to print or to put in JSON. The UTF-8 check and the JSON quoting share
 * one walk, ForEachSequence, so they agree on which bytes are malformed. Terminal text and Base64
 * are handed to the library's own functions.
 */
#include "cli/display_text.h"

#include <cstdio>

#include "cloud/base64.h"
#include "support/shown_text.h"

namespace vlcli {
namespace {

template <typename Visit>
// Each well-formed UTF-8 sequence of text with its length, and each byte
// that starts none with length 0.
void ForEachSequence(const std::string& text, Visit visit) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = vl::Utf8SequenceAt(text, i, &cp);
    visit(p + i, n);
    // A bad byte moves the walk on by one, so decoding resumes right behind it and the loop cannot
    // stand still.
    i += n == 0 ? 1 : n;
  }
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  bool valid = true;
  // The walk cannot be cut short, so the flag stays false once a bad byte is seen. Empty text is
  // valid.
  ForEachSequence(text, [&](const unsigned char*, size_t n) { valid = valid && n != 0; });
  return valid;
}

std::string ShownOnTerminal(const std::string& text) { return vl::ShownText(text); }

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  ForEachSequence(text, [&](const unsigned char* p, size_t n) {
    if (n == 0) {
      // One replacement for each bad byte: two stray bytes give two of them.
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
