#pragma once
// The input layout of the doc_streams target: a Word document's two
// streams without their compound-file container, so the fuzzer mutates the
// FIB, the piece table and the text instead of the container around them.
//   u32 little-endian size of the WordDocument stream
//   the WordDocument stream
//   the table stream (the rest)
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl_fuzz {

struct DocStreams {
  std::string wordDocument;
  std::string table;
};

// False when the input is too short for its size field.
inline bool SplitDocStreams(const uint8_t* data, size_t size, DocStreams& out) {
  if (size < 4) return false;
  const size_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<size_t>(data[3]) << 24);
  const size_t wd = n < size - 4 ? n : size - 4;
  out.wordDocument.assign(reinterpret_cast<const char*>(data) + 4, wd);
  out.table.assign(reinterpret_cast<const char*>(data) + 4 + wd, size - 4 - wd);
  return true;
}

inline std::string JoinDocStreams(const DocStreams& s) {
  const size_t n = s.wordDocument.size();
  std::string out;
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  out.push_back(static_cast<char>((n >> 16) & 0xFF));
  out.push_back(static_cast<char>((n >> 24) & 0xFF));
  return out + s.wordDocument + s.table;
}

}  // namespace vl_fuzz
