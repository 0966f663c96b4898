// vocalith-cli on a real terminal (a pseudo-terminal): recognised text shows
// as it comes, a line per piece, above the progress line; the same run into
// a file or a pipe prints only the output's name.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/common/test_support.h"

namespace {

using vltest::TempDir;

struct TerminalRun {
  int exitCode = -1;
  std::string shown;  // everything written to the terminal, each redraw on a line of its own
};

// Runs vocalith-cli with stdin, stdout and stderr on one pseudo-terminal and
// reads until it closes; a run past the hang guard is killed.
TerminalRun RunOnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {vltest::BinDir() + "/vocalith-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  TerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    execv(raw[0], raw.data());
    _exit(127);
  }
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < guard) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the child closed the terminal
    run.shown.append(buffer, static_cast<size_t>(n));
  }
  // A redraw starts with "\r" and a wipe of the line: a line break here.
  for (size_t at; (at = run.shown.find("\033[K")) != std::string::npos;) run.shown.erase(at, 3);
  for (char& c : run.shown)
    if (c == '\r') c = '\n';
  close(master);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Trimmed(std::string s) {
  const size_t from = s.find_first_not_of(" \n");
  if (from == std::string::npos) return "";
  const size_t to = s.find_last_not_of(" \n");
  return s.substr(from, to - from + 1);
}

TEST(CliTerminal, RecognisedTextShowsAsItComesOnlyOnATerminal) {
  TempDir dir, out;
  const std::string wav = dir.file("spoken.wav");
  ASSERT_EQ(vltest::RunTool({"espeak-ng", "-w", wav, "hello world, this is a test of the terminal"}), 0);
  const std::vector<std::string> args = {"stt", "--service", "local", "--language", "en", "--out", out.path(), wav};

  const TerminalRun terminal = RunOnTerminal(args);
  ASSERT_EQ(terminal.exitCode, 0) << terminal.shown;
  const std::string text = Trimmed(vltest::ReadFile(out.file("spoken.txt")));
  ASSERT_FALSE(text.empty());
  // One short recording is one piece: its text has a line of its own, before
  // the line that names the output.
  const size_t piece = ("\n" + terminal.shown).find("\n" + text + "\n");
  ASSERT_NE(piece, std::string::npos) << terminal.shown;
  const size_t named = terminal.shown.find(wav + " -> ");
  ASSERT_NE(named, std::string::npos) << terminal.shown;
  EXPECT_LT(piece, named);

  TempDir again;
  std::vector<std::string> piped = args;
  piped[6] = again.path();
  const vltest::CliResult file = vltest::RunCli(piped);
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, wav + " -> " + again.file("spoken.txt") + "\n") << "no live text into a file";
}

}  // namespace
