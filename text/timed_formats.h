#pragma once
// Timed transcripts beside the subtitle files: tab-separated cues in
// milliseconds and LRC lyrics lines.
#include <string>
#include <vector>

#include "text/subtitle_writer.h"

namespace vl {

// "start\tend\ttext" and one line per cue, times in whole milliseconds;
// tabs and line breaks in a text become spaces.
std::string WriteTsv(const std::vector<SubtitleCue>& cues);

// "[mm:ss.xx]text" per cue (minutes beyond 99 in full), and an empty
// "[mm:ss.xx]" where a cue ends before the next begins, so the text is
// cleared when the speech stops.
std::string WriteLrc(const std::vector<SubtitleCue>& cues);
// "[mm:ss.xx]", hundredths rounded, negative as 0.
std::string LrcTime(double seconds);

}  // namespace vl
