#include "text/document_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/paths.h"
#include "support/spawn_setup.h"

extern char** environ;

namespace vl {
namespace {

void PrepareSpawn(SpawnSetup& s, int stderrPipe) {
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
  if (stderrPipe >= 0) posix_spawn_file_actions_adddup2(&s.actions, stderrPipe, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
}

// What the helper says on stderr: its reason when it fails. Read without
// blocking while it runs, so a chatty helper never stalls on a full pipe.
class HelperMessages {
 public:
  HelperMessages() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    fcntl(readFd_, F_SETFL, O_NONBLOCK);
  }
  ~HelperMessages() {
    CloseWriteEnd();
    if (readFd_ >= 0) close(readFd_);
  }
  HelperMessages(const HelperMessages&) = delete;
  HelperMessages& operator=(const HelperMessages&) = delete;

  int writeEnd() const { return writeFd_; }
  void CloseWriteEnd() {
    if (writeFd_ >= 0) close(writeFd_);
    writeFd_ = -1;
  }
  void Drain() {
    char buf[1024];
    for (;;) {
      ssize_t n = readFd_ >= 0 ? read(readFd_, buf, sizeof buf) : -1;
      if (n <= 0) return;
      if (text_.size() < kMaxBytes) text_.append(buf, std::min(static_cast<size_t>(n), kMaxBytes - text_.size()));
    }
  }
  // The last line the helper wrote, without its program-name prefix.
  std::string LastLine() const {
    std::string text = text_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string line = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    const std::string prefix = std::string(kDocumentHelperName) + ": ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    return line;
  }

 private:
  static constexpr size_t kMaxBytes = 4096;
  int readFd_ = -1;
  int writeFd_ = -1;
  std::string text_;
};

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status,
               HelperMessages& messages) {
  for (;;) {
    messages.Drain();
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

bool OutputHasData(const std::string& output) {
  struct stat st;
  return stat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string ExitReason(int status, HelperMessages& messages) {
  if (WIFSIGNALED(status)) return "the document helper ended on signal " + std::to_string(WTERMSIG(status));
  const std::string said = messages.LastLine();
  if (!said.empty()) return said;
  return "the document helper failed with exit code " + std::to_string(WEXITSTATUS(status));
}

bool RunHelper(const std::string& helperPath, const std::string& input, const std::string& output,
               std::chrono::milliseconds limit, std::string& why) {
  std::vector<char*> argv = {const_cast<char*>(helperPath.c_str()),
                             const_cast<char*>(input.c_str()),
                             const_cast<char*>(output.c_str()), nullptr};
  HelperMessages messages;
  SpawnSetup setup;
  PrepareSpawn(setup, messages.writeEnd());
  pid_t pid = -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int rc = posix_spawn(&pid, helperPath.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  messages.CloseWriteEnd();
  if (rc != 0) {
    // The line a user may know; stderr, so that a --json stdout stays JSON.
    std::fprintf(stderr, "CreateProcess failed (%d).\n", rc);
    why = "the document helper " + helperPath + " could not be started: " + std::strerror(rc);
    return false;
  }
  int status = 0;
  if (!WaitUntil(pid, deadline, status, messages)) {
    KillAndReap(pid);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(limit.count()) / 1000.0);
    why = std::string("the document helper did not finish within ") + seconds + " s and was stopped";
    return false;
  }
  messages.Drain();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = ExitReason(status, messages);
    return false;
  }
  if (!OutputHasData(output)) {
    why = "the document helper wrote nothing";
    return false;
  }
  return true;
}

}  // namespace

std::string DocumentHelperPath() { return JoinPath(GetHelperFolder(), kDocumentHelperName); }

bool RunDocumentHelper(const std::string& input, const std::string& output, std::chrono::milliseconds limit,
                       std::string* why) {
  return RunDocumentHelperAt(DocumentHelperPath(), input, output, limit, why);
}

bool RunDocumentHelperAt(const std::string& helperPath, const std::string& input,
                         const std::string& output, std::chrono::milliseconds limit, std::string* why) {
  // A failed run empties its output; that must never be the input itself.
  if (SameFile(input, output)) {
    if (why) *why = "the output file is the document itself";
    return false;
  }
  std::string reason;
  const bool ok = RunHelper(helperPath, input, output, limit, reason);
  if (!ok) EmptyOutput(output);
  if (!ok && why) *why = reason;
  return ok;
}

}  // namespace vl
