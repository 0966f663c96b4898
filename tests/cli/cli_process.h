#pragma once
// Runs vocalith-cli as a child process with its output captured in files,
// so a test can read stdout and stderr, send it a signal and bound its time.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vltest {

struct CliResult {
  int exitCode = -1;  // -1: did not end in time (it was killed) or did not start
  std::string out, err;
};

class CliProcess {
 public:
  // program: the vocalith-cli to run ("" = the one built with the tests);
  // input: the file on its standard input; folder: where it starts ("" =
  // here).
  explicit CliProcess(const std::vector<std::string>& args, const std::string& program = "",
                      const std::string& input = "/dev/null", const std::string& folder = "");
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void Signal(int sig);
  // True once the child has ended (it is then reaped; Wait returns at once).
  bool Exited();
  // Waits at most `limit`; kills the child when it runs longer.
  CliResult Wait(std::chrono::milliseconds limit);
  std::string ErrSoFar() const;
  std::string OutSoFar() const;

 private:
  pid_t pid_ = -1;
  std::string outPath_, errPath_;
  bool done_ = false;
  int status_ = 0;
};

// Runs to the end (at most two minutes).
CliResult RunCli(const std::vector<std::string>& args);

// The --json lines of a run's files: its stdout without the closing summary
// object, which must be its last line (checked).
std::vector<std::string> FileJsonLines(const std::string& out);
// The same lines, each ended by '\n', as one text.
std::string FileJsonText(const std::string& out);

}  // namespace vltest
