#pragma once
// Runs a check as a user whom permission bits do stop. Tests run as root in
// CI, where a read-only folder or a mode-000 file is still writable and
// readable; the check then runs in a child process that has dropped to the
// "nobody" user. Without root the check simply runs in this process.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vltest {

enum class UnprivilegedResult { kPassed, kFailed, kUnavailable };

inline UnprivilegedResult RunUnprivileged(const std::function<bool()>& check) {
  if (geteuid() != 0) return check() ? UnprivilegedResult::kPassed : UnprivilegedResult::kFailed;
  pid_t pid = fork();
  if (pid < 0) return UnprivilegedResult::kUnavailable;
  if (pid == 0) {
    const gid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
    if (geteuid() == 0) _exit(77);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return UnprivilegedResult::kFailed;
  if (WEXITSTATUS(status) == 77) return UnprivilegedResult::kUnavailable;
  return WEXITSTATUS(status) == 0 ? UnprivilegedResult::kPassed : UnprivilegedResult::kFailed;
}

// Lets the unprivileged user walk into (not write) a root-owned test folder.
inline void OpenForWalking(const std::string& path) { chmod(path.c_str(), 0755); }

}  // namespace vltest
