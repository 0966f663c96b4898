#include "text/document_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/settings.h"

extern char** environ;

namespace vl {
namespace {

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void PrepareSpawn(SpawnSetup& s) {
  // Its own process group, so a timeout kill reaches anything it started;
  // default signal handling and an empty mask whatever the caller uses.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&s.attr, 0);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
}

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;  // nothing left to wait for
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void KillAndReap(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A failed conversion leaves the reserved output empty, never half written.
// Best effort: a file that cannot be emptied is still reported as failed.
void EmptyOutput(const std::string& output) {
  struct stat st;
  if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (truncate(output.c_str(), 0) != 0) return;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool OutputHasData(const std::string& output) {
  struct stat st;
  return stat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

std::string DocumentHelperPath() { return JoinPath(GetProgramFolder(), kDocumentHelperName); }

bool RunDocumentHelper(const std::string& input, const std::string& output) {
  UserSettings settings = ReadUserSettings(GetProgramDataFolder() + "config.ini");
  int seconds = settings.helperTimeoutSeconds > 0 ? settings.helperTimeoutSeconds : 120;
  return RunDocumentHelperAt(DocumentHelperPath(), input, output, std::chrono::seconds(seconds));
}

bool RunDocumentHelperAt(const std::string& helperPath, const std::string& input,
                         const std::string& output, std::chrono::milliseconds limit) {
  // A failed run empties its output; that must never be the input itself.
  if (SameFile(input, output)) return false;
  std::vector<char*> argv = {const_cast<char*>(helperPath.c_str()),
                             const_cast<char*>(input.c_str()),
                             const_cast<char*>(output.c_str()), nullptr};
  SpawnSetup setup;
  PrepareSpawn(setup);
  pid_t pid = -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int rc = posix_spawn(&pid, helperPath.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) {
    std::printf("CreateProcess failed (%d).\n", rc);
    std::fflush(stdout);
    EmptyOutput(output);
    return false;
  }
  int status = 0;
  if (!WaitUntil(pid, deadline, status)) {
    KillAndReap(pid);
    EmptyOutput(output);
    return false;
  }
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && OutputHasData(output);
  if (!ok) EmptyOutput(output);
  return ok;
}

}  // namespace vl
