#pragma once
// A private folder for the targets whose code under test takes a path: each
// process makes one 0700 folder with mkdtemp and removes it at exit, so
// parallel fuzzing jobs never share a file and nothing is left behind.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl_fuzz {

// The folder's path, made on first use (the process aborts if it cannot be).
const std::string& PrivateFolder();

// Writes the bytes to PrivateFolder()/name, replacing what was there;
// aborts on failure, which would make every later run meaningless.
std::string WriteTempFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace vl_fuzz
