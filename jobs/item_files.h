#pragma once
// Small file chores of the jobs: removing intermediate files, telling an
// empty file from one with content, and a disk with no room left.
#include <cstdint>
#include <string>

namespace vl {

// Deletes the file when it exists; an empty path is ignored.
void RemoveIfPresent(const std::string& path);
// Size of a regular file, -1 when missing.
int64_t FileBytes(const std::string& path);
// True when the file system holding the folder has (nearly) no room left
// for an ordinary user: a step that failed there most likely failed on it.
bool FolderIsFull(const std::string& folder);

}  // namespace vl
