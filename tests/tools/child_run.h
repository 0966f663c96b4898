#pragma once
// Runs a program by absolute path with its own environment and reports how
// it ended (exit status or signal) and what it printed.
#include <map>
#include <string>
#include <vector>

namespace vltest {

struct ChildEnd {
  bool started = false;
  int exitCode = -1;  // when it exited
  int signal = 0;     // when a signal ended it
  std::string out;    // standard output
};

// `env` entries replace or add to this process's environment. A stdinFd of
// 0 or more becomes the child's standard input and is closed here.
ChildEnd RunChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                  int stdinFd = -1);

}  // namespace vltest
