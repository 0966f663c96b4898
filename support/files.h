#pragma once
// The file helpers every layer shares: one size, one remove, one
// same-file test.
#include <cstdint>
#include <string>

namespace vl {

// Size of a regular file in bytes (links followed); -1 when the path is
// empty, missing or not a regular file.
int64_t RegularFileBytes(const std::string& path);
// Deletes the path when it is a regular file; anything else stays, so an
// output given as /dev/null never takes the device with it.
void RemoveFileQuietly(const std::string& path);
// True when both paths name one existing file (after links).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vl
