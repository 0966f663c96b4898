#pragma once
// The fatal-signal and uncaught-exception handlers and the crash text they
// write. Everything a handler touches is prepared when the writer is armed.
#include <string>

namespace vl {

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on
// an alternate stack for the calling thread) and the terminate handler, and
// opens this run's crash file in `folder` (ending in '/'). A handler writes
// the text with write(2) only, names the file crash-<seconds>-<pid>.txt and
// re-raises the signal with its default action. False, with the reason,
// when the folder or the file cannot be made; no handler is installed then.
bool ArmCrashWriter(const std::string& folder, const std::string& version, std::string* why);

// The open file's name while nothing has crashed: ".armed-<pid>-XXXXXX",
// locked (flock) for the process's life; removed at a normal exit.
const char* ArmedFilePath();

// The description of an uncaught exception as it goes into the crash text:
// printable ASCII, at most `size` - 1 bytes, and a message that could carry
// a key or a token withheld.
void DescribeException(const char* type, const char* what, char* out, size_t size);

}  // namespace vl
