/*
 * Measures repetitiveness as plain length over zlib-compressed length, with 0 for empty text and
 * for failed compression alike.
 */
#include "engine/local/whisper/compression_ratio.h"

#include <zlib.h>

#include <vector>

namespace vl {

double CompressionRatio(const std::string& text) {
  if (text.empty()) return 0;
  // Capacity going in; compress2 overwrites it with the packed length.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<Bytef> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK ||
      size == 0)
    return 0;
  return static_cast<double>(text.size()) / static_cast<double>(size);
}

}  // namespace vl
