#pragma once
// A file that lives only in memory (memfd), reachable by a path for
// libraries that take file names. Gone when the owner is destroyed; nothing
// is written to disk, so concurrent programs never see each other's copies.
#include <string>

namespace vl {

class MemoryFile {
 public:
  MemoryFile() = default;
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Creates the file; false with the reason in *why.
  bool Create(const std::string& label, std::string* why);
  // Appends bytes; false with the reason in *why.
  bool Append(const char* data, size_t size, std::string* why);
  // Appends the whole content of a file on disk.
  bool AppendFile(const std::string& path, std::string* why);
  // "/proc/self/fd/N", valid while this owner lives.
  std::string path() const;

 private:
  int fd_ = -1;
};

}  // namespace vl
