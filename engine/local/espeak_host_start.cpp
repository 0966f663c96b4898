#include "engine/local/espeak_host_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/local/espeak_wire.h"
#include "support/spawn_setup.h"

extern char** environ;

namespace vl {
namespace {

// The program may have run with 0, 1 or 2 closed, so a new socket can land
// there, or on 3 itself; a copy above 3 makes the file actions below hold
// whatever numbers the socket got.
UniqueFd AboveHostSocket(UniqueFd fd) {
  if (fd.get() > kEspeakHostSocket) return fd;
  return UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, kEspeakHostSocket + 1));
}

void PrepareSpawn(SpawnSetup& s, int socket) {
  sigset_t interrupt, all;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &interrupt);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_adddup2(&s.actions, socket, kEspeakHostSocket);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A --json stdout stays the program's own, whatever the library prints.
  posix_spawn_file_actions_addopen(&s.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing of the program's (run-folder locks, listening sockets, open
  // files) stays open in the host.
  posix_spawn_file_actions_addclosefrom_np(&s.actions, kEspeakHostSocket + 1);
}

std::string SpawnProblem(const std::string& hostPath, int error) {
  if (error == ENOENT) return "the local speech engine program is missing: " + hostPath;
  return "the local speech engine program cannot be started: " + hostPath + ": " + std::strerror(error);
}

void Reap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

EspeakHostStart StartEspeakHost(const std::string& hostPath) {
  EspeakHostStart out;
  if (hostPath.empty() || hostPath[0] != '/') {
    out.problem = "the local speech engine program cannot be found: the program folder is unknown";
    return out;
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    out.problem = std::string("the local speech engine cannot be started: ") + std::strerror(errno);
    return out;
  }
  UniqueFd mine(fds[0]);
  UniqueFd theirs = AboveHostSocket(UniqueFd(fds[1]));
  if (!theirs) {
    out.problem = std::string("the local speech engine cannot be started: ") + std::strerror(errno);
    return out;
  }
  SpawnSetup setup;
  PrepareSpawn(setup, theirs.get());
  char* argv[] = {const_cast<char*>(hostPath.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, hostPath.c_str(), &setup.actions, &setup.attr, argv, environ);
  theirs.reset();
  if (rc != 0) {
    out.problem = SpawnProblem(hostPath, rc);
    return out;
  }
  int32_t rate = 0;
  if (!WireRead(mine.get(), &rate, sizeof rate)) {
    Reap(pid);
    out.problem = "the local speech engine program ended before it was ready: " + hostPath;
    return out;
  }
  if (rate <= 0) {
    Reap(pid);
    out.problem = "the local speech engine found no espeak-ng voice data";
    return out;
  }
  out.socket = std::move(mine);
  out.pid = pid;
  out.sampleRate = rate;
  return out;
}

}  // namespace vl
