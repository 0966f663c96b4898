#include "support/file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vl {

std::string FolderForMessage(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FormatSpace(uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char buf[64];
  if (mb >= 1024.0)
    std::snprintf(buf, sizeof buf, "%.1f GB", mb / 1024.0);
  else if (mb >= 10.0)
    std::snprintf(buf, sizeof buf, "%.0f MB", mb);
  else
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
  return buf;
}

std::string DescribeFileError(int err, const std::string& path, FileAction action) {
  const bool writing = action == FileAction::kWrite;
  const std::string folder = FolderForMessage(path);
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk holding " + folder + " is full";
    case EROFS:
      return "the disk holding " + folder + " is read-only";
    case EACCES:
    case EPERM:
      return writing ? folder + " is not writable (permission denied)" : path + " cannot be read (permission denied)";
    case ENOENT:
      return writing ? "the folder " + folder + " does not exist" : path + " does not exist";
    case ENOTDIR:
      return "a part of " + folder + " is not a folder";
    case EISDIR:
      return path + " is a folder";
    case ELOOP:
      return path + " is a link loop";
    case ENAMETOOLONG:
      return "the name " + path + " is too long";
    case EIO:
      return "the disk holding " + folder + " reported an input/output error";
    case EFBIG:
      return path + " grew larger than its disk allows";
    case EMFILE:
    case ENFILE:
      return "too many files are open";
    case 0:
      return (writing ? "writing " : "reading ") + path + " failed";
    default:
      return (writing ? "writing " : "reading ") + path + " failed: " + std::strerror(err);
  }
}

}  // namespace vl
