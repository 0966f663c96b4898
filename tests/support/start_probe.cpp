// Builds the process-wide settings record the way a program start does and
// prints what a caller needs: the warning line (on stderr, as the programs
// do, and on stdout for the test) and the version information.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/settings.h"

// "--file-size-limit N": every write past N bytes of a file fails, as on a
// disk that is full.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--file-size-limit") == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoul(argv[2], nullptr, 10);
    struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 3;
  }
  const vl::AppInfo& info = vl::GetAppInfo();
  if (!info.warning.empty()) std::fprintf(stderr, "%s\n", info.warning.c_str());
  std::printf("warning=%s\nversion=%s\n", info.warning.c_str(), info.versionInfo.c_str());
  return 0;
}
