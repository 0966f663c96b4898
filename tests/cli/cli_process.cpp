/*
 * Spawns the CLI with stdout and stderr redirected to two temporary files, so a test can read them
 * while the child still runs and no pipe can fill up and block it. The pid, the done flag and the
 * raw wait status are shared by the polling, signalling, waiting and destruction code. Once the
 * child is reaped, the done flag keeps its pid from being signalled or waited for again.
 */
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/common/test_support.h"

extern char** environ;

namespace vltest {
namespace {

std::string TempName(const char* tag) {
  std::string t = "/tmp/vlcli-" + std::string(tag) + "-XXXXXX";
  int fd = mkstemp(t.data());
  if (fd >= 0) close(fd);
  return t;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& program, const std::string& input,
                       const std::string& folder)
    : outPath_(TempName("out")), errPath_(TempName("err")) {
  std::vector<std::string> argv = {program.empty() ? BinDir() + "/vocalith-cli" : program};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into argv's strings, so argv must stay unchanged until the spawn; the null
  // ends the list.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so a relative input path is resolved inside folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_TRUNC, 0600);
  if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// A child still running is killed and reaped, so a test that returns early leaves no process or
// zombie.
CliProcess::~CliProcess() {
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(outPath_.c_str());
  unlink(errPath_.c_str());
}

void CliProcess::Signal(int sig) {
  if (pid_ > 0 && !done_) kill(pid_, sig);
}

std::string CliProcess::ErrSoFar() const { return ReadFile(errPath_); }
std::string CliProcess::OutSoFar() const { return ReadFile(outPath_); }

// Keeps the status it reaps, because a later Wait cannot collect it a second time.
bool CliProcess::Exited() {
  if (pid_ <= 0 || done_) return true;
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  done_ = true;
  return true;
}

CliResult CliProcess::Wait(std::chrono::milliseconds limit) {
  CliResult result;
  if (pid_ <= 0) return result;
  const auto end = std::chrono::steady_clock::now() + limit;
  int& status = status_;
  while (!done_) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      done_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      done_ = true;
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Exit code 2 comes back as 2; a timeout (status -1) or death by a signal gives -1.
  result.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath_);
  result.err = ReadFile(errPath_);
  return result;
}

CliResult RunCli(const std::vector<std::string>& args) {
  CliProcess p(args);
  return p.Wait(std::chrono::minutes(2));
}

std::vector<std::string> FileJsonLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text ended by '\n' counts as a line: "a\nb" yields just "a".
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  EXPECT_FALSE(lines.empty()) << "no summary line";
  if (lines.empty()) return lines;
  EXPECT_EQ(lines.back().rfind("{\"summary\":true,", 0), 0u) << "the last line is the summary:\n" << out;
  lines.pop_back();
  return lines;
}

std::string FileJsonText(const std::string& out) {
  std::string text;
  for (const std::string& line : FileJsonLines(out)) text += line + "\n";
  return text;
}

}  // namespace vltest
