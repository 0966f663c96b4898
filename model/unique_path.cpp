#include "model/unique_path.h"

#include <errno.h>
#include <fcntl.h>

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

std::string MakeUniquePath(const std::string& path, bool useSuffix) {
  std::string name = FileNameOf(path);
  if (name.empty()) return std::string();
  std::string folder = FolderOf(path);
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string dotExt = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string suffix = useSuffix ? "_convert" : "";

  std::lock_guard<std::mutex> hold(NamingLock());
  for (int t = 0; t < kMaxVariants; ++t) {
    // Without the suffix the second candidate would repeat the first.
    if (t == 1 && suffix.empty()) continue;
    std::string candidate = Candidate(folder, stem, dotExt, suffix, t);
    UniqueFd fd(open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd) return candidate;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

}  // namespace vl
