#include "model/unique_path.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "support/fd.h"
#include "support/paths.h"
#include "support/strings.h"

namespace vl {
namespace {

// Far more variants than anyone keeps of one name; each try is one system
// call, so a full folder costs milliseconds, not a hang.
constexpr int kMaxVariants = 10000;
// Longest file name (not path) the Linux file systems take, in bytes.
constexpr size_t kNameMax = 255;

// Serialises naming inside the process; O_EXCL settles races with other
// processes.
std::mutex& NamingLock() {
  static std::mutex lock;
  return lock;
}

std::string Candidate(const std::string& folder, const std::string& stem, const std::string& dotExt,
                      const std::string& suffix, int t) {
  if (t == 0) return folder + FitFileName(stem, dotExt);
  if (t == 1) return folder + FitFileName(stem, suffix + dotExt);
  char number[24];
  std::snprintf(number, sizeof number, "(%d)", t - 2);
  return folder + FitFileName(stem, suffix + number + dotExt);
}

}  // namespace

std::string FitFileName(const std::string& stem, const std::string& tail) {
  if (stem.size() + tail.size() <= kNameMax || tail.size() >= kNameMax) return stem + tail;
  size_t keep = Utf8CompletePrefix(stem.data(), kNameMax - tail.size());
  return stem.substr(0, keep) + tail;
}

namespace {

// The sequence of names for one path: NAME.EXT, NAME_convert.EXT, ...
class Variants {
 public:
  Variants(const std::string& path, bool useSuffix) : folder_(FolderOf(path)), suffix_(useSuffix ? "_convert" : "") {
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    stem_ = dot == std::string::npos ? name : name.substr(0, dot);
    dotExt_ = dot == std::string::npos ? std::string() : name.substr(dot);
  }
  // The t-th name; "" for a t that repeats an earlier one.
  std::string At(int t) const {
    // Without the suffix the second candidate would repeat the first.
    if (t == 1 && suffix_.empty()) return std::string();
    return Candidate(folder_, stem_, dotExt_, suffix_, t);
  }

 private:
  std::string folder_, stem_, dotExt_, suffix_;
};

// Takes `to` for the finished file without replacing anything; errno set
// on failure.
bool TakeName(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  // File systems without hard links (FAT, some network shares).
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

std::string MakeUniquePath(const std::string& path, bool useSuffix, int mode) {
  if (FileNameOf(path).empty()) return std::string();
  const Variants names(path, useSuffix);
  std::lock_guard<std::mutex> hold(NamingLock());
  for (int t = 0; t < kMaxVariants; ++t) {
    const std::string candidate = names.At(t);
    if (candidate.empty()) continue;
    UniqueFd fd(open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (fd) return candidate;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

std::string ClaimUniquePath(const std::string& from, const std::string& path, bool useSuffix,
                            std::string* error) {
  if (FileNameOf(path).empty()) {
    *error = "no output name";
    return std::string();
  }
  const Variants names(path, useSuffix);
  std::lock_guard<std::mutex> hold(NamingLock());
  for (int t = 0; t < kMaxVariants; ++t) {
    const std::string candidate = names.At(t);
    if (candidate.empty()) continue;
    if (TakeName(from, candidate)) return candidate;
    if (errno == EEXIST) continue;
    *error = "the finished file could not be named " + candidate + ": " + strerror(errno);
    return std::string();
  }
  *error = "every variant of the name " + path + " is taken";
  return std::string();
}

}  // namespace vl
