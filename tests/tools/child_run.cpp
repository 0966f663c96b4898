/*
 * Starts a child with posix_spawn, gathers its standard output through a pipe until end of file,
 * and only then waits for its status. Reading first matters: a child that fills the pipe would
 * block and never exit. A failed pipe or spawn returns with started still false.
 */
#include "tests/tools/child_run.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace vltest {

ChildEnd RunChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  int stdinFd) {
  ChildEnd end;
  // Closes the handed-over descriptor on every return, the early ones included.
  struct StdinCloser {
    int fd;
    ~StdinCloser() {
      if (fd >= 0) close(fd);
    }
  } stdinCloser{stdinFd};
  // Inherited entries whose key is in env are dropped first, so no variable appears twice.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (env.count(key) == 0) envText.push_back(entry);
  }
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return end;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read loop would never see end of file.
  close(pipefd[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      end.out.append(buf, static_cast<size_t>(n));
    }
  }
  close(pipefd[0]);
  if (rc != 0) return end;
  end.started = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace vltest
