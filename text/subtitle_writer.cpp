/*
 * Turns timed cues into three subtitle formats. Each writer first passes its cues through
 * OrderedCues, which cleans texts, rounds times and removes overlaps, and then formats the result.
 * Times become whole milliseconds before they are split into fields, so rounding carries into the
 * seconds and minutes.
 */
#include "text/subtitle_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vl {
namespace {

long long Millis(double seconds) {
  if (!(seconds > 0)) return 0;  // negative and NaN
  return std::llround(seconds * 1000.0);
}

std::string Clock(double seconds, char separator) {
  const long long ms = Millis(seconds);
  char buf[48];
  // All fields come from the one rounded number: 59.9996 s is 60000 ms and prints as 00:01:00, not
  // as 59 seconds with 1000 ms.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld%c%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                separator, ms % 1000);
  return buf;
}

// A blank line ends a cue in both formats: inner blank lines are folded,
// CR LF becomes LF, the ends are trimmed.
std::string CueText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    // Since CRs are already gone, CR LF CR LF shows up here as two LFs and the second is dropped.
    // An empty `out` drops leading breaks too.
    if (c == '\n' && (out.empty() || out.back() == '\n')) continue;
    out += c;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t')) out.pop_back();
  size_t b = 0;
  while (b < out.size() && (out[b] == ' ' || out[b] == '\t')) ++b;
  return out.substr(b);
}

// WebVTT reads "-->" in a cue's text as a timing line.
std::string VttSafe(std::string text) {
  for (size_t at = text.find("-->"); at != std::string::npos; at = text.find("-->", at)) text.replace(at, 3, "->");
  return text;
}

// A lyrics line holds no line break.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? ' ' : c;
  return out;
}

}  // namespace

std::string LrcTime(double seconds) {
  // Adding 5 rounds to the nearest hundredth: 1995 ms gives 2000 / 10 = 200, written [00:02.00].
  const long long cs = (Millis(seconds) + 5) / 10;
  char buf[40];
  std::snprintf(buf, sizeof buf, "[%02lld:%02lld.%02lld]", cs / 6000, cs / 100 % 60, cs % 100);
  return buf;
}

std::string WriteLrc(const std::vector<SubtitleCue>& cues) {
  std::string out;
  const std::vector<SubtitleCue> ordered = OrderedCues(cues);
  for (const SubtitleCue& c : ordered) out += LrcTime(c.start) + OneLine(c.text) + "\n";
  if (!ordered.empty()) out += LrcTime(ordered.back().end) + "\n";
  return out;
}

std::string SrtTime(double seconds) { return Clock(seconds, ','); }
std::string VttTime(double seconds) { return Clock(seconds, '.'); }

std::vector<SubtitleCue> OrderedCues(std::vector<SubtitleCue> cues) {
  std::vector<SubtitleCue> out;
  for (SubtitleCue& c : cues) {
    c.text = CueText(c.text);
    // Times are rounded before sorting, so order and overlap are judged on the milliseconds that
    // SRT and VTT print.
    c.start = Millis(c.start) / 1000.0;
    c.end = Millis(c.end) / 1000.0;
    if (!c.text.empty()) out.push_back(std::move(c));
  }
  // The stable sort keeps cues with equal starts in the order they were given.
  std::stable_sort(out.begin(), out.end(),
                   [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
  double previousEnd = 0;
  for (SubtitleCue& c : out) {
    // A cue that starts too early is pushed back, not merged. After a cue of 0 to 5 s, one of 3 to
    // 4 s becomes 5 to 5.001 s, and the next can start no earlier than 5.001.
    c.start = std::max(c.start, previousEnd);
    c.end = std::max(c.end, c.start + 0.001);
    previousEnd = c.end;
  }
  return out;
}

std::string WriteSrt(const std::vector<SubtitleCue>& cues) {
  std::string out;
  int n = 0;
  for (const SubtitleCue& c : OrderedCues(cues)) {
    // Numbers are given after empty cues are dropped, so they run from 1 without gaps.
    out += std::to_string(++n) + "\n" + SrtTime(c.start) + " --> " + SrtTime(c.end) + "\n" + c.text + "\n\n";
  }
  return out;
}

std::string WriteVtt(const std::vector<SubtitleCue>& cues) {
  std::string out = "WEBVTT\n\n";
  for (const SubtitleCue& c : OrderedCues(cues)) {
    out += VttTime(c.start) + " --> " + VttTime(c.end) + "\n" + VttSafe(c.text) + "\n\n";
  }
  return out;
}

}  // namespace vl
