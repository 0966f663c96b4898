#include "engine/local/base64_decode.h"

#include <cstdint>

namespace vl::local {
namespace {

int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::string* bytes) {
  size_t len = text.size();
  size_t pad = 0;
  if (len % 4 == 0 && len >= 4) {
    if (text[len - 1] == '=') ++pad;
    if (text[len - 2] == '=') ++pad;
    if (pad == 1 && text[len - 2] == '=') return false;
  }
  size_t body = len - pad;
  if (body % 4 == 1) return false;
  bytes->clear();
  bytes->reserve(body / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < body; ++i) {
    int v = Value(static_cast<unsigned char>(text[i]));
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits of a short final group must be zero in canonical text.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return false;
  return true;
}

}  // namespace vl::local
