#pragma once
// How much a text repeats itself: its length over its zlib-compressed
// length. Speech gives about 1.5 to 2; a decoder stuck on one phrase gives
// far more, which is how a looping window is told apart.
#include <string>

namespace vl {

// 0 for an empty text.
double CompressionRatio(const std::string& text);

}  // namespace vl
