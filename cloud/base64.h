#pragma once
#include <cstddef>
#include <string>

namespace vl {

// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(const unsigned char* data, size_t size);

}  // namespace vl
