#pragma once
#include <string>

namespace vl {

// Picks the first free name among NAME.EXT, NAME_convert.EXT,
// NAME_convert(0).EXT, NAME_convert(1).EXT, ... (without the "_convert" part
// when useSuffix is false) and reserves it by creating it empty with
// O_CREAT|O_EXCL, so no two callers, threads or processes, get the same name
// and no existing file is ever overwritten. Returns "" when no variant can be
// reserved (bound reached, or the folder is not writable).
std::string MakeUniquePath(const std::string& path, bool useSuffix = true);

// stem + tail as one file name, the stem shortened on a UTF-8 character
// boundary when the whole would pass the 255-byte limit of a file name.
std::string FitFileName(const std::string& stem, const std::string& tail);

}  // namespace vl
