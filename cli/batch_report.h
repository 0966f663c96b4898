#pragma once
// What vocalith-cli says about the files of a batch that no job reports:
// paths it refuses before any work, folders the walk skipped, documents
// that could not be listed, and files a stop left unconverted.
#include <chrono>
#include <string>
#include <vector>

#include "cli/batch_paths.h"
#include "cli/terminal_sink.h"
#include "model/codes.h"

namespace vlcli {

// The usage error for the batch ("not a .txt, .doc or .docx file: x",
// "not a regular file: x"), or "" when every named path can be converted.
std::string BatchUsageError(const BatchPaths& batch, vl::ConversionMode mode);

// One line for each folder the walk did not enter (a warning, and a JSON
// line with "error"); returns how many.
int ReportSkippedFolders(const BatchPaths& batch, TerminalSink& sink);

// The reason a named document could not be put on the list: its text copy
// could not be made in the run folder.
std::string UnlistedReason(const std::string& runFolder);

// After a stop: a line ("not started: stopped") for every named file that
// got none, the run's summary, and the one closing line that says how the
// stop went.
void ReportStop(const std::vector<std::string>& files, bool typedTextNamed, TerminalSink& sink, FILE* err,
                std::chrono::steady_clock::duration took = {});

}  // namespace vlcli
