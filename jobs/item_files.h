#pragma once
// Small file chores of the jobs: removing intermediate files, appending one
// file to another, and telling an empty file from one with content.
#include <cstdint>
#include <string>

namespace vl {

// Deletes the file when it exists; an empty path is ignored.
void RemoveIfPresent(const std::string& path);
// Size of a regular file, -1 when missing.
int64_t FileBytes(const std::string& path);

}  // namespace vl
