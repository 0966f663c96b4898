#pragma once
// Writing every byte to a descriptor, going on after short writes and
// interruptions. The one loop for every writer of the program; it calls
// write(2)/pwrite(2) and sets errno only, so a signal handler may use it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// False with errno set on the first failure (EIO for a write that took
// nothing, as a full pipe or device can give).
bool WriteAll(int fd, const void* data, size_t size);
inline bool WriteAll(int fd, const std::string& text) { return WriteAll(fd, text.data(), text.size()); }
// The same from a file offset, leaving the descriptor's own offset alone.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset);

}  // namespace vl
