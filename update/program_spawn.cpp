/*
 * Starts outside programs, polls for their end, and decides which addresses and executables may be
 * handed on. Failure comes back as a reason text, -1, false or an empty string. SpawnProgram does
 * not wait for the child; a caller that wants its exit status passes the pid to WaitForChild.
 */
#include "update/program_spawn.h"

#include "cloud/web_address.h"

#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <strings.h>

#include <cstring>

#include "support/paths.h"

extern char** environ;

namespace vl {

SpawnOutcome SpawnProgram(const std::string& path, const std::vector<std::string>& args) {
  SpawnOutcome out;
  if (path.empty() || path[0] != '/') {
    out.why = "not an absolute program path: " + path;
    return out;
  }
  std::vector<std::string> argv{FileNameOf(path)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // These pointers reach into argv's strings, so argv must not change between here and the spawn.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  // The error number is the return value, not errno, which is why strerror gets rc.
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, raw.data(), environ);
  if (rc != 0) {
    out.why = "cannot start " + path + ": " + std::strerror(rc);
    return out;
  }
  out.started = true;
  out.pid = pid;
  return out;
}

// Polls every 20 ms, so the wait is rounded up: with timeoutMs 50 it looks at 0, 20, 40 and 60 and
// then gives up. With 0 it looks once.
int WaitForChild(pid_t pid, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (waited >= timeoutMs) return -1;
    struct timespec step {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
}

bool StartUpdater(const AppInfo& info, std::string* why, const std::string& programFolder) {
  if (programFolder.empty()) {
    if (why) *why = "the program folder is unknown";
    return false;
  }
  SpawnOutcome out = SpawnProgram(JoinPath(programFolder, "AutoUpdate"), {info.versionNumber, info.versionInfo});
  if (!out.started && why) *why = out.why;
  return out.started;
}

bool StartUpdater(std::string* why) { return StartUpdater(GetAppInfo(), why, GetHelperFolder()); }

bool IsWebAddress(const std::string& url) {
  if (!CheckWebAddress(url, "").problem.empty()) return false;
  // It goes to a browser as one argument: nothing that a shell or the
  // browser's own command line could take apart.
  for (unsigned char c : url) {
    // c is unsigned so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20.
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  }
  return true;
}

std::string BrowserAddress(const std::string& url) {
  return IsWebAddress(url) ? CheckWebAddress(url, "").url : std::string();
}

std::string FindExecutableOnPath(const std::string& name, const std::string& pathList) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  size_t start = 0;
  // A start equal to the size is a last empty entry, which is skipped; the next start lies past
  // the size and ends the loop.
  while (start <= pathList.size()) {
    size_t end = pathList.find(':', start);
    if (end == std::string::npos) end = pathList.size();
    const std::string dir = pathList.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = JoinPath(dir, name);
    struct stat st {};
    // Folders usually carry the execute bit too, hence the regular-file test beside access().
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

}  // namespace vl
