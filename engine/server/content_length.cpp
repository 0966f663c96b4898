/*
 * Checks that the Content-Length values of one request agree, returning a description of the first
 * problem or an empty string. Values are trimmed, parsed strictly and compared as numbers, so "10"
 * and "010" match.
 */
#include "engine/server/content_length.h"

#include <cstdint>
#include <limits>

namespace vl {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits only, and no more than a 63-bit length holds.
bool ParseLength(const std::string& text, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v cannot wrap: 9223372036854775807 passes, but the same number
    // ending in 8 fails.
    if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

}  // namespace

std::string ContentLengthProblem(const std::vector<std::string>& contentLengths, bool hasTransferEncoding) {
  // Transfer-Encoding alone is no problem here.
  if (contentLengths.empty()) return "";
  if (hasTransferEncoding) return "Content-Length together with Transfer-Encoding";
  uint64_t first = 0;
  for (size_t i = 0; i < contentLengths.size(); ++i) {
    uint64_t value = 0;
    if (!ParseLength(Trimmed(contentLengths[i]), &value)) return "Content-Length is not a length";
    // The first value is the reference for the others.
    if (i == 0) first = value;
    else if (value != first) return "two different Content-Length values";
  }
  return "";
}

}  // namespace vl
