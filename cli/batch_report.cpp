/*
 * Puts into words what happened to the parts of a batch that were refused, skipped or stopped.
 * RunConversion calls BatchUsageError before any work and ends the run if it returns text; the
 * other functions report while the batch is set up or after a stop. Item lines go through the
 * shared TerminalSink, and its record of reported sources lets ReportStop add lines for just the
 * files still without one.
 */
#include "cli/batch_report.h"

#include "cli/temp_folder_check.h"
#include "model/file_item.h"
#include "support/paths.h"

namespace vlcli {
namespace {

std::string Files(int n) { return n == 1 ? "1 file was" : std::to_string(n) + " files were"; }

}  // namespace

std::string BatchUsageError(const BatchPaths& batch, vl::ConversionMode mode) {
  // An unusable path wins over a file of the wrong kind, even one named earlier, and one problem
  // is reported per run.
  if (const BatchEntry* bad = batch.FirstUnusable()) return bad->problem + ": " + bad->path;
  for (const BatchEntry& e : batch.entries) {
    // Files found in folders always fit the mode; these were named.
    if (e.kind != BatchEntry::kFile || vl::GetFormatCode(e.path, mode) != vl::FormatCode::kUnsupported) continue;
    return mode == vl::ConversionMode::kTextToSpeech ? "not a .txt, .doc or .docx file: " + e.path
                                                     : "not a .mp3, .wav or .amr file: " + e.path;
  }
  return "";
}

int ReportSkippedFolders(const BatchPaths& batch, TerminalSink& sink) {
  int count = 0;
  for (const BatchEntry& e : batch.entries) {
    if (e.kind != BatchEntry::kSkippedFolder) continue;
    sink.ReportSkippedFolder(e.path, e.problem);
    ++count;
  }
  return count;
}

std::string UnlistedReason(const std::string& runFolder) {
  const std::string why = TempFolderProblem(runFolder);
  return "the document's text copy could not be made" + (why.empty() ? "" : ": " + why);
}

void ReportStop(const std::vector<std::string>& files, bool typedTextNamed, TerminalSink& sink, FILE* err,
                std::chrono::steady_clock::duration took) {
  // Read before the loop below reports more items, so the closing line is chosen by what had been
  // reported when the stop came.
  const int finishedOrFailed = sink.ReportedCount();
  int notStarted = 0;
  auto notStartedLine = [&](const std::string& source) {
    if (sink.Reported(source)) return;
    sink.ReportItem(source, vl::ItemOutcome::Failed("not started: stopped"));
    ++notStarted;
  };
  for (const std::string& f : files) notStartedLine(f);
  if (typedTextNamed) notStartedLine("");
  sink.ReportSummary(took);
  std::string line;
  if (sink.StoppedItems() > 0)
    line = "stopped: the file in progress was not written";
  else if (finishedOrFailed == 0)
    line = "stopped before any file was started";
  else if (notStarted > 0)
    line = "stopped after the file in progress was finished";
  else
    line = "stopped after the last file was finished";
  // With three files named and one finished before the stop, the line ends "; 2 files were not
  // started".
  if (notStarted > 0) line += "; " + Files(notStarted) + " not started";
  std::fprintf(err, "%s\n", line.c_str());
}

}  // namespace vlcli
