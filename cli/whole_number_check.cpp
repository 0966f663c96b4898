#include "cli/whole_number_check.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "cli/display_text.h"

namespace vlcli {

CLI::Validator WholeNumber(int lo, int hi) {
  const std::string bounds = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [lo, hi, bounds](std::string& given) -> std::string {
        errno = 0;
        char* end = nullptr;
        const long value = given.empty() ? 0 : std::strtol(given.c_str(), &end, 10);
        const bool whole = !given.empty() && end && *end == '\0' && errno == 0;
        if (whole && value >= lo && value <= hi) return "";
        return bounds + " is needed, not \"" + ShownOnTerminal(given) + "\"";
      },
      // The help keeps the usual form of a range.
      "INT in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

}  // namespace vlcli
