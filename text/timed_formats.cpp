#include "text/timed_formats.h"

#include <cmath>
#include <cstdio>

namespace vl {
namespace {

long long Rounded(double value, double scale) {
  if (!(value > 0)) return 0;  // negative and NaN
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

std::string LrcTime(double seconds) {
  const long long cs = Rounded(seconds, 100.0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "[%02lld:%02lld.%02lld]", cs / 6000, cs / 100 % 60, cs % 100);
  return buf;
}

std::string WriteLrc(const std::vector<SubtitleCue>& cues) {
  const std::vector<SubtitleCue> ordered = OrderedCues(cues);
  std::string out;
  for (size_t i = 0; i < ordered.size(); ++i) {
    const SubtitleCue& c = ordered[i];
    out += LrcTime(c.start) + OneLine(c.text) + "\n";
    const bool gap = i + 1 == ordered.size() || LrcTime(ordered[i + 1].start) != LrcTime(c.end);
    if (gap) out += LrcTime(c.end) + "\n";
  }
  return out;
}

}  // namespace vl
