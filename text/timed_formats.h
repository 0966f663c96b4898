#pragma once
// Tab-separated cues in milliseconds, beside the subtitle files.
#include <string>
#include <vector>

#include "text/subtitle_writer.h"

namespace vl {

// "start\tend\ttext" and one line per cue, times in whole milliseconds;
// tabs and line breaks in a text become spaces.
std::string WriteTsv(const std::vector<SubtitleCue>& cues);

}  // namespace vl
