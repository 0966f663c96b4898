/*
 * Turns a voice index and a language into service codes; the range check keeps the index inside
 * the table.
 */
#include "cloud/service_codes.h"

namespace vl {

std::string VoiceCodeOf(int index) {
  static const char* const kCodes[] = {"0", "1", "4", "3"};
  return (index >= 0 && index <= 3) ? kCodes[index] : "0";
}

std::string DevPidOf(const std::string& language) { return language == "en" ? "1737" : "1537"; }

}  // namespace vl
