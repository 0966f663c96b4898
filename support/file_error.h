#pragma once
// Plain words for a failed file operation, built from its errno where it
// failed, so a full disk is reported as a full disk and not as whatever
// step happened to notice it.
#include <cstdint>
#include <string>

namespace vl {

enum class FileAction { kRead, kWrite };

// The reason for a read or a write (creation included) of `path` that
// failed with `err`. Writes name the folder ("the disk holding /x is
// full"), reads name the file.
std::string DescribeFileError(int err, const std::string& path, FileAction action);

// The folder a path lies in, for messages: without the trailing '/', "." for
// a bare name.
std::string FolderForMessage(const std::string& path);

// "0.5 MB", "12 MB", "1.5 GB": sizes in messages.
std::string FormatSpace(uint64_t bytes);

}  // namespace vl
