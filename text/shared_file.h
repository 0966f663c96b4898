#pragma once
// A file opened for reading without any lock, so other programs may open,
// write or replace it while we read (the platform's "shared" access).
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vl {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when the path cannot be opened or is not a regular file.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Fills up to `size` bytes (fewer only at the end of the file); -1 on error.
  ssize_t Read(void* buffer, size_t size);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace vl
