/*
 * Writes subtitle cues as a tab-separated table, one row per cue in the order OrderedCues gives,
 * with scaled times and flattened text.
 */
#include "text/timed_formats.h"

#include <cmath>

namespace vl {
namespace {

long long Rounded(double value, double scale) {
  if (!(value > 0)) return 0;  // negative and NaN
  // Halves round away from zero: 0.0625 at scale 1000 is 62.5 and gives 63.
  return std::llround(value * scale);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

std::string WriteTsv(const std::vector<SubtitleCue>& cues) {
  std::string out = "start\tend\ttext\n";
  for (const SubtitleCue& c : OrderedCues(cues)) {
    out += std::to_string(Rounded(c.start, 1000.0)) + "\t" + std::to_string(Rounded(c.end, 1000.0)) + "\t" +
           OneLine(c.text) + "\n";
  }
  return out;
}

}  // namespace vl
