/*
 * Puts failed file operations and lack of space into words for the user. DescribeFileError
 * translates an errno. FreeSpaceProblem only compares byte counts, while FolderWriteProblem also
 * checks inodes and creates a probe file, handing any errno to DescribeFileError.
 * WorkFolderProblem builds on that probe. The checks describe one moment, so a later write can
 * still fail.
 */
#include "support/file_error.h"

#include "support/paths.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  else if (mb < 1.0)
    std::snprintf(buf, sizeof buf, "%.0f KB", static_cast<double>(bytes) / 1024.0);
  else if (mb >= 10.0)
    std::snprintf(buf, sizeof buf, "%.0f MB", mb);
  else
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
  return buf;
}

std::string FreeSpaceProblem(const std::string& folder, uint64_t bytesNeeded, bool more) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct statvfs vfs {};
  if (statvfs(dir.c_str(), &vfs) != 0) return "";  // the write itself will say why
  // f_bavail leaves out blocks reserved for the superuser, so this is what an ordinary process can
  // fill.
  const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (free >= bytesNeeded) return "";
  return "the disk holding " + dir + " is too full: about " + FormatSpace(bytesNeeded) +
         (more ? " more are needed, " : " are needed, ") + FormatSpace(free) + " are free";
}

std::string FolderWriteProblem(const std::string& folder, uint64_t bytesNeeded) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Serves both as the mkstemp pattern and as the path in messages, where FolderForMessage cuts it
  // back to the folder.
  const std::string probe = dir + "/.vl-space-XXXXXX";
  struct statvfs vfs {};
  if (statvfs(dir.c_str(), &vfs) != 0) return DescribeFileError(errno, probe, FileAction::kWrite);
  const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // Some file systems report no inode total at all, so zero free inodes mean a full disk only when
  // f_files is above 0.
  if (vfs.f_files > 0 && vfs.f_favail == 0) return "the disk holding " + dir + " is full (no file can be added)";
  if (free < bytesNeeded)
    return "the disk holding " + dir + " is full: " + FormatSpace(bytesNeeded) + " are needed, " + FormatSpace(free) +
           " are free";
  // mkstemp writes the chosen name over the X's, so it needs a writable copy ending in a null
  // byte.
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  // Creating a file brings out what the numbers above cannot show, such as a missing permission.
  const int fd = mkstemp(name.data());
  if (fd < 0) return DescribeFileError(errno, probe, FileAction::kWrite);
  close(fd);
  unlink(name.data());
  return "";
}

// Meant for use after a failure: the result is never empty, since the general line also stands in
// when the probe finds nothing wrong.
std::string WorkFolderProblem(const std::string& workFolder) {
  const std::string folder = workFolder.empty() ? GetTempFolder() : workFolder;
  const std::string why = folder.empty() ? "" : FolderWriteProblem(folder);
  return why.empty() ? "the temporary folder is not writable" : why;
}

std::string DescribeFileError(int err, const std::string& path, FileAction action) {
  const bool writing = action == FileAction::kWrite;
  const std::string folder = FolderForMessage(path);
  switch (err) {
    case ENOSPC:
    // A used-up quota reads as a full disk, though other users may still have room.
    case EDQUOT:
      return "the disk holding " + folder + " is full";
    case EROFS:
      return "the disk holding " + folder + " is read-only";
    case EACCES:
    case EPERM:
      return writing ? folder + " is not writable (permission denied)" : path + " cannot be read (permission denied)";
    // A write may create its file, so what is missing is taken to be the folder; for a read it is
    // the file itself.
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
    // No errno was set, and strerror(0) would add a text that speaks of success.
    case 0:
      return (writing ? "writing " : "reading ") + path + " failed";
    default:
      return (writing ? "writing " : "reading ") + path + " failed: " + std::strerror(err);
  }
}

}  // namespace vl
