/*
 * Crash texts move through their states purely by file name: a rename claims a text, files its
 * outcome or gives it back, so the folder itself is the only record and survives a crash of this
 * program too. Recovery first turns leftovers of ended runs into waiting texts. A waiting text is
 * then claimed, read under its claimed name, and finished by exactly one of delivered, failed or
 * unclaimed. Those three need both the waiting name, which carries the stem and failure count, and
 * the claimed path.
 */
#include "tools/catchhelper/pending_crashes.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "crash/dump_catch_interface.h"
#include "support/fd.h"

namespace vl {
namespace {

constexpr size_t kMaxCrashTextBytes = 256 * 1024;
const char kArmed[] = ".armed-";
const char kSending[] = ".sending-";
const char kArming[] = ".arming-";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (struct dirent* e = readdir(dir.get())) names.emplace_back(e->d_name);
  std::sort(names.begin(), names.end());
  return names;
}

// The pid in "<prefix><pid>-...", or 0.
long PidIn(const std::string& name, const char* prefix) {
  const char* p = name.c_str() + std::string(prefix).size();
  char* end = nullptr;
  const long pid = std::strtol(p, &end, 10);
  // The dash is required, so ".armed-4242-x" gives 4242, while a name without digits or without
  // the dash gives 0, which RunIsGone never takes for an ended run.
  return end != p && *end == '-' ? pid : 0;
}

// "crash-<seconds>-<pid>" of any crash text's name.
std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

// Leaves only the newest `keep` crash texts whose names end in `suffix`.
void KeepNewest(const std::string& folder, const char* suffix, size_t keep) {
  std::vector<std::string> kept;
  for (const std::string& n : Names(folder)) {
    if (StartsWith(n, kCrashTextPrefix) && EndsWith(n, suffix)) kept.push_back(n);
  }
  // Names come sorted, so the lowest timestamps go first: with 12 kept names and `keep` 10,
  // indexes 0 and 1 are deleted. Adding `keep` on the left avoids an unsigned underflow when there
  // are fewer names.
  for (size_t i = 0; i + keep < kept.size(); ++i) unlink((folder + kept[i]).c_str());
}

// Signal 0 only probes. Just ESRCH proves the process is gone; EPERM means it exists under another
// user. Pid 0 must be excluded because kill would address the caller's own process group.
bool RunIsGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void RecoverArmed(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // The lock belongs to the open file, so this second open conflicts even with the lock this same
  // process holds. Non-blocking, because waiting would last as long as the other run.
  if (!fd || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // its run is alive (or it is this run's)
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return;
  if (st.st_size == 0) {
    unlink(path.c_str());
    return;
  }
  // The last write time stands in for the crash time.
  const std::string text = folder + kCrashTextPrefix + std::to_string(st.st_mtime) + "-" +
                           std::to_string(PidIn(name, kArmed)) + kCrashTextSuffix;
  rename(path.c_str(), text.c_str());
}

void RecoverSending(const std::string& folder, const std::string& name) {
  if (!RunIsGone(PidIn(name, kSending))) return;
  // The search starts behind the prefix, so it finds the dash after the pid:
  // ".sending-4242-crash-1700000000-77.txt" becomes "crash-1700000000-77.txt" again, with any
  // failure count intact.
  const size_t dash = name.find('-', std::string(kSending).size());
  rename((folder + name).c_str(), (folder + name.substr(dash + 1)).c_str());
}

}  // namespace

void RecoverOrphans(const std::string& folder) {
  for (const std::string& name : Names(folder)) {
    if (StartsWith(name, kArmed)) RecoverArmed(folder, name);
    if (StartsWith(name, kSending)) RecoverSending(folder, name);
    if (StartsWith(name, kArming) && RunIsGone(PidIn(name, kArming))) unlink((folder + name).c_str());
  }
}

std::vector<std::string> WaitingCrashTexts(const std::string& folder) {
  std::vector<std::string> waiting;
  for (const std::string& name : Names(folder)) {
    // Delivered and unsent texts share the general ending and must be excluded by name; failed
    // ones stay in and are offered again.
    if (StartsWith(name, kCrashTextPrefix) && EndsWith(name, kCrashTextSuffix) && !EndsWith(name, kDeliveredSuffix) &&
        !EndsWith(name, kUnsentSuffix)) {
      waiting.push_back(name);
    }
  }
  return waiting;
}

int FailedTries(const std::string& name) {
  const size_t at = name.find(kFailedInfix);
  if (at == std::string::npos) return 0;
  const char* p = name.c_str() + at + std::string(kFailedInfix).size();
  char* end = nullptr;
  const long tries = std::strtol(p, &end, 10);
  // A missing, non-positive or absurdly large number counts as no failures.
  return end != p && tries > 0 && tries < 1000 ? static_cast<int>(tries) : 0;
}

bool ClaimCrashText(const std::string& folder, const std::string& name, std::string* claimed) {
  *claimed = folder + kSending + std::to_string(getpid()) + "-" + name;
  // The rename is atomic: of two claimants, the later finds the source gone and gets false.
  return rename((folder + name).c_str(), claimed->c_str()) == 0;
}

std::string ReadCrashText(const std::string& path) {
  std::string text;
  // O_NONBLOCK keeps the open from hanging on a FIFO, and a symbolic link is refused; either way
  // the caller just gets an empty text.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return text;
  char buf[8192];
  while (text.size() < kMaxCrashTextBytes) {
    const ssize_t n = read(fd.get(), buf, std::min(sizeof buf, kMaxCrashTextBytes - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

void MarkDelivered(const std::string& folder, const std::string& name, const std::string& claimed, size_t keep) {
  // The stem comes from the waiting name, dropping a ".failed-2" part; the claimed name starts
  // with a dot and would give an empty stem.
  rename(claimed.c_str(), (folder + Stem(name) + kDeliveredSuffix).c_str());
  KeepNewest(folder, kDeliveredSuffix, keep);
}

void MarkFailed(const std::string& folder, const std::string& name, const std::string& claimed, int maxTries,
                size_t keep) {
  // With `maxTries` 3, the first two failures yield failed-1 and failed-2, and the third makes the
  // text unsent.
  const int tries = FailedTries(name) + 1;
  if (tries < maxTries) {
    rename(claimed.c_str(), (folder + Stem(name) + kFailedInfix + std::to_string(tries) + kCrashTextSuffix).c_str());
    return;
  }
  rename(claimed.c_str(), (folder + Stem(name) + kUnsentSuffix).c_str());
  KeepNewest(folder, kUnsentSuffix, keep);
}

void Unclaim(const std::string& folder, const std::string& name, const std::string& claimed) {
  rename(claimed.c_str(), (folder + name).c_str());
}

}  // namespace vl
