#pragma once
// Claiming the further files of an item (its subtitles, its next parts)
// once its output has its final name.
#include <string>
#include <vector>

#include "model/part_files.h"
#include "model/window_sink.h"

namespace vl {

// Claims them in order after `claimed`, the name the output took. Each
// takes its name only when the files before it have theirs; "" or why one
// could not, the rest then removed.
std::string ClaimCompanions(PartFiles& parts, const std::string& claimed, const std::vector<CompanionOutput>& companions);

// Removes them all (the output itself failed).
void DiscardCompanions(PartFiles& parts, const std::vector<CompanionOutput>& companions);

}  // namespace vl
