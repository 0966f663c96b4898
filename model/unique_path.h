#pragma once
#include <string>

namespace vl {

// Picks the first free name among NAME.EXT, NAME_convert.EXT,
// NAME_convert(0).EXT, NAME_convert(1).EXT, ... (without the "_convert" part
// when useSuffix is false) and reserves it by creating it empty with
// O_CREAT|O_EXCL, so no two callers, threads or processes, get the same name
// and no existing file is ever overwritten. Returns "" when no variant can be
// reserved (bound reached, or the folder is not writable).
// mode is the new file's permission before the umask: 0600 for a
// program's own intermediates.
std::string MakeUniquePath(const std::string& path, bool useSuffix = true, int mode = 0666);

// Gives the finished file `from` the first free name of the same sequence
// as a hard link (or, where the file system has none, a rename that never
// replaces), so an existing file is never overwritten and a name appears
// only with its whole content; `from` is then removed. Returns the name
// taken, or "" with *error saying why (from is left in place).
std::string ClaimUniquePath(const std::string& from, const std::string& path, bool useSuffix,
                            std::string* error);

// stem + tail as one file name, the stem shortened on a UTF-8 character
// boundary when the whole would pass the 255-byte limit of a file name.
std::string FitFileName(const std::string& stem, const std::string& tail);

}  // namespace vl
