#pragma once
// Subtitle files from timed cues: SubRip (.srt), WebVTT (.vtt) and timed
// lyrics (.lrc), UTF-8.
// Cues are written in time order without overlaps, whatever order and
// overlaps the recognizer's times came in.
#include <string>
#include <vector>

namespace vl {

struct SubtitleCue {
  double start = 0;  // seconds
  double end = 0;
  std::string text;  // UTF-8; line breaks kept, blank lines folded
};

// "00:01:02,345" and "00:01:02.345": milliseconds rounded, negative as 0,
// hours beyond 99 written in full.
std::string SrtTime(double seconds);
std::string VttTime(double seconds);

// The cues as they will be written: empty texts dropped, sorted by start,
// each starting no earlier than the previous one ends, and lasting at
// least one millisecond.
std::vector<SubtitleCue> OrderedCues(std::vector<SubtitleCue> cues);

std::string WriteSrt(const std::vector<SubtitleCue>& cues);
std::string WriteVtt(const std::vector<SubtitleCue>& cues);
// "[mm:ss.xx]text" per cue, its lines joined by blanks (a lyrics line is
// one line), and an empty line at the last cue's end, so a player clears
// the text when the speech ends. Minutes go past 99 in full.
std::string LrcTime(double seconds);
std::string WriteLrc(const std::vector<SubtitleCue>& cues);

}  // namespace vl
