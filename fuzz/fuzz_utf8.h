#pragma once
// Walks UTF-8 the strict way the readers promise to produce it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/char_scan.h"

namespace vl_fuzz {

// Code points in text, or -1 when it is not valid UTF-8.
inline int64_t Utf8CodePoints(const std::string& text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  int64_t count = 0;
  while (i < text.size()) {
    vl::ScannedChar c = vl::ScanUtf8(p + i, text.size() - i);
    if (c.length == 0 || !c.valid) return -1;
    i += c.length;
    ++count;
  }
  return count;
}

}  // namespace vl_fuzz
