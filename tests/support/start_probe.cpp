// Builds the process-wide settings record the way a program start does and
// prints what a caller needs: the warning line (on stderr, as the programs
// do, and on stdout for the test) and the version information.
#include <cstdio>

#include "support/settings.h"

int main() {
  const vl::AppInfo& info = vl::GetAppInfo();
  if (!info.warning.empty()) std::fprintf(stderr, "%s\n", info.warning.c_str());
  std::printf("warning=%s\nversion=%s\n", info.warning.c_str(), info.versionInfo.c_str());
  return 0;
}
