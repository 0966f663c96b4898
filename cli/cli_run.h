#pragma once
#include "cli/cli_options.h"

namespace vlcli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

int RunProbe(const CliOptions& options);
// tts and stt.
int RunConversion(const CliOptions& options);

}  // namespace vlcli
