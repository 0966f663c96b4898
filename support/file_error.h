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

// Why `bytesNeeded` more bytes cannot be written into the folder now, in
// plain words ("the disk holding /x is full: 2.0 MB are needed, 0.1 MB are
// free"), or "" when they can. Looks at the free space and inodes and makes
// (and removes) an empty file there, so permissions count too.
std::string FolderWriteProblem(const std::string& folder, uint64_t bytesNeeded = 64 * 1024);

// Why the disk holding the folder has not `bytesNeeded` free bytes ("the
// disk holding /x is too full: about 40 GB are needed, 2.0 GB are free"),
// or "" when it has. Only looks at the free space.
// `more` says the bytes come on top of what is written already.
std::string FreeSpaceProblem(const std::string& folder, uint64_t bytesNeeded, bool more = false);

// Why no intermediate can be made in the work folder ("" = the program's
// temporary folder): the full disk or the permission by name, else a
// general line.
std::string WorkFolderProblem(const std::string& workFolder);

// The folder a path lies in, for messages: without the trailing '/', "." for
// a bare name.
std::string FolderForMessage(const std::string& path);

// "0.5 MB", "12 MB", "1.5 GB": sizes in messages.
std::string FormatSpace(uint64_t bytes);

}  // namespace vl
