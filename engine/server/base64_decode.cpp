#include "engine/server/base64_decode.h"

#include <cstdint>

namespace vl {

namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// How many "=" end text of a padded length: 0, 1 or 2.
int PaddingOf(const std::string& text) {
  const size_t len = text.size();
  if (len < 4 || len % 4 != 0) return 0;
  if (text[len - 1] != '=') return 0;
  return text[len - 2] == '=' ? 2 : 1;
}

}  // namespace

bool Base64Decode(const std::string& text, std::string& out, Base64Padding padding) {
  out.clear();
  if (padding == Base64Padding::kRequired && text.size() % 4 != 0) return false;
  const size_t body = text.size() - static_cast<size_t>(PaddingOf(text));
  // One character of a group carries six bits: not even one byte.
  if (body % 4 == 1) return false;
  out.reserve(body / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < body; ++i) {
    const int s = SextetOf(text[i]);
    if (s < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(s);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits of a short final group are zero in the text an encoder makes.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return false;
  return true;
}

}  // namespace vl
