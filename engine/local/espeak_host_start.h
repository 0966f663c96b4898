#pragma once
// Starts the espeak-ng host program and waits until it has initialised.
#include <sys/types.h>

#include <string>

#include "support/fd.h"

namespace vl {

struct EspeakHostStart {
  UniqueFd socket;   // to the host; closed when it did not start
  pid_t pid = -1;    // the host, when it runs
  int sampleRate = 0;
  std::string problem;  // why it did not start, in the user's words
};

// Runs the program at hostPath (absolute; never looked up in PATH) with
// the other end of a new socket as its descriptor 3 and nothing else of
// this process's open: stdin and stdout are /dev/null, stderr is shared.
// Default signal handling and an empty signal mask, whatever this process
// uses, except that SIGINT reaches the host blocked (it ignores it, as a
// Ctrl-C is the program's to handle). On failure nothing is left running.
EspeakHostStart StartEspeakHost(const std::string& hostPath);

}  // namespace vl
