#pragma once
// A program started by argument vector with its stdout on a pipe, for tests
// that drive an executable: read its lines with a time limit, signal it,
// collect its exit status. The destructor kills what is still running.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vltest {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::vector<std::string>& argv);
  // One line of stdout without its '\n'; false at end of output or after
  // timeoutMs without a complete line.
  bool ReadLine(std::string& line, int timeoutMs);
  bool Signal(int signal);
  // True while the program runs; one that has ended is collected, and Wait
  // then gives its exit status at once.
  bool Running();
  pid_t pid() const { return pid_; }
  // Exit status, 128 + signal when killed by one, -1 when it did not end
  // within timeoutMs.
  int Wait(int timeoutMs);

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;  // of a program Running() collected
  int out_ = -1;
  std::string buffered_;
};

}  // namespace vltest
