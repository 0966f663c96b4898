#pragma once
// Where the files of a batch go before the work starts: an output folder
// that keeps the named folders' layout, and files whose output already
// exists left alone when the user asked for it (a rerun finishing a stopped
// batch).
#include <string>

#include "cli/batch_paths.h"
#include "cli/terminal_sink.h"
#include "model/codes.h"

namespace vl {
class Session;
}

namespace vlcli {

// Gives every listed file found in a sub-folder of a named folder the same
// sub-folder under outFolder (made when missing). A file whose folder
// cannot be made gets a failure line and leaves the list; returns how many.
int KeepFolderLayout(vl::Session& session, const BatchPaths& batch, const std::string& outFolder,
                     TerminalSink& sink);

// Takes every listed file whose output, by its usual name, exists off the
// list with a "skipped" line.
void SkipExistingOutputs(vl::Session& session, vl::FormatCode outputKind, TerminalSink& sink);

// The typed text's output ("speech.<ext>" in outFolder, else the current
// folder), and the folder it goes into.
std::string TypedTextFolder(const std::string& outFolder);
std::string TypedTextOutput(const std::string& outFolder, vl::FormatCode outputKind);
inline constexpr char kTypedTextStem[] = "speech";

}  // namespace vlcli
