#include "model/part_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "model/unique_path.h"
#include "support/fd.h"
#include "support/file_error.h"
#include "support/paths.h"
#include "support/write_all.h"

namespace vl {
namespace {

constexpr unsigned kMaxTries = 1000;

// Why `path` (a file, or the folder of `named`) could not be flushed to its
// disk, "" when it was. File systems that cannot flush a folder say so
// with EINVAL: there is nothing more to be had from them.
std::string FlushProblem(const std::string& path, const std::string& named) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return DescribeFileError(errno, named, FileAction::kWrite);
  while (fsync(fd.get()) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) return "";
    return "the finished file could not be saved to the disk: " + DescribeFileError(errno, named, FileAction::kWrite);
  }
  return "";
}

std::string PartName(const std::string& finalPath, const std::string& token, unsigned n) {
  const std::string name = FileNameOf(finalPath);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  const std::string number = n == 0 ? std::string() : std::to_string(n);
  return FolderOf(finalPath) + FitFileName("." + stem, "." + token + ".part" + number + ext);
}

std::string ReadAll(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::string text;
  if (!fd) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace

bool IsPartName(const std::string& fileName, const std::string& token) {
  if (token.empty() || fileName.empty() || fileName[0] != '.') return false;
  return fileName.find("." + token + ".part") != std::string::npos;
}

PartFiles::PartFiles(std::string recordPath, std::string token)
    : recordPath_(std::move(recordPath)), token_(token.empty() ? "vl" : std::move(token)) {}

// Records are NUL-terminated: a folder name may hold any other byte.
void PartFiles::Record(const std::string& part) {
  if (recordPath_.empty()) return;
  UniqueFd fd(open(recordPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd) WriteAll(fd.get(), part.c_str(), part.size() + 1);
}

std::string PartFiles::Create(const std::string& finalPath, std::string* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (abandoned_) {
    *error = "stopped before the file was started";
    return std::string();
  }
  for (unsigned t = 0; t < kMaxTries; ++t) {
    const std::string part = PartName(finalPath, token_, next_++);
    // Recorded before it exists: a kill between the two leaves a record
    // of nothing, never a part nobody knows about.
    Record(part);
    UniqueFd fd(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd) {
      live_.insert(part);
      return part;
    }
    if (errno == EEXIST) continue;
    *error = "the output file could not be created in " + FolderOf(finalPath) + ": " + strerror(errno);
    return std::string();
  }
  *error = "the output file could not be created in " + FolderOf(finalPath);
  return std::string();
}

std::string PartFiles::Claim(const std::string& part, const std::string& finalPath, std::string* error) {
  // The content reaches the disk before the name does: after a power cut a
  // final name never stands for an empty or half-written file. Outside the
  // lock, so one output's flush does not hold up another's claim.
  const std::string unsaved = FlushProblem(part, part);
  std::string name;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (abandoned_ || live_.erase(part) == 0) {
      *error = "stopped before the file was finished";
      unlink(part.c_str());
      return std::string();
    }
    if (!unsaved.empty()) {
      *error = unsaved;
      unlink(part.c_str());
      return std::string();
    }
    name = ClaimUniquePath(part, finalPath, true, error);
    if (name.empty()) {
      unlink(part.c_str());
      return std::string();
    }
  }
  // The new name is an entry of the folder: it is only there for good once
  // the folder is on the disk too.
  const std::string unnamed = FlushProblem(FolderForMessage(name), name);
  if (unnamed.empty()) return name;
  *error = unnamed;
  unlink(name.c_str());
  return std::string();
}

void PartFiles::Discard(const std::string& part) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (live_.erase(part) > 0) unlink(part.c_str());
}

void PartFiles::AbandonAll() {
  std::lock_guard<std::mutex> hold(mutex_);
  abandoned_ = true;
  for (const std::string& part : live_) unlink(part.c_str());
  live_.clear();
}

void PartFiles::RemoveRecorded(const std::string& recordPath, const std::string& token) {
  const std::string text = ReadAll(recordPath);
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string part = text.substr(start, end - start);
    if (IsPartName(FileNameOf(part), token)) unlink(part.c_str());
  }
}

}  // namespace vl
