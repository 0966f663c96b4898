/*
 * Reads, overwrites and appends 16- and 32-bit numbers in a byte string, low byte first,
 * independent of the machine's byte order.
 */
#pragma once
// Little-endian fields of the Word 97-2003 binary format.
#include <cstddef>
#include <cstdint>
#include <string>

namespace b3p {

// The caller keeps at + 1 inside the string; nothing here checks it. The uint8_t casts stop a
// negative char from sign-extending.
inline uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

inline uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// 0x12345678 is stored as 78 56 34 12.
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

inline void Append16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Append32(std::string& b, uint32_t v) {
  Append16(b, v & 0xFFFF);
  Append16(b, v >> 16);
}

}  // namespace b3p
