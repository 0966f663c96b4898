#pragma once
// Starting the program's outside helpers: by absolute path, with an
// argument vector, never through a shell.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/settings.h"

namespace vl {

struct SpawnOutcome {
  bool started = false;  // the program's image is running
  pid_t pid = -1;
  std::string why;       // when not started: the reason in plain words
};

// Starts `path` (absolute) with argv[0] = its file name followed by `args`,
// in this process's environment. posix_spawn reports a program that could
// not be executed, so `started` means it runs.
SpawnOutcome SpawnProgram(const std::string& path, const std::vector<std::string>& args);

// Waits up to timeoutMs for the child; its exit status, or -1 when it was
// still running (it is left to run) or ended by a signal.
int WaitForChild(pid_t pid, int timeoutMs);

// Starts the helper folder's AutoUpdate with the two values of
// UpdaterArguments(info). True once it has started: only then may the
// caller end itself.
bool StartUpdater(const AppInfo& info, std::string* why, const std::string& programFolder);
bool StartUpdater(std::string* why);

// An absolute address with the http or https scheme, a host, and no blank,
// control character or quote in it.
bool IsWebAddress(const std::string& url);
// The address as the browser gets it: https in place of plain http unless
// the host is loopback, as for every address the program takes; "" when it
// is no web address.
std::string BrowserAddress(const std::string& url);

// The first executable regular file `name` in the absolute folders of
// `pathList` (a PATH value); relative and empty entries are passed over, so
// the current folder is never searched. "" when none.
std::string FindExecutableOnPath(const std::string& name, const std::string& pathList);

}  // namespace vl
