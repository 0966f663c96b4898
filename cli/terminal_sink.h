#pragma once
// The dispatcher's messages on a terminal: a progress line on stderr when
// it is a terminal, one line (or one JSON object) per finished file on
// stdout, failures in plain words on stderr.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cli/display_text.h"
#include "cli/progress_bar.h"
#include "jobs/command_codes.h"
#include "model/window_sink.h"

namespace vlcli {

struct SinkOptions {
  bool json = false;
  bool quiet = false;
  bool progress = false;  // draw the progress line (stderr is a terminal)
  bool liveText = false;  // print recognised text as it comes (stdout is a terminal)
  int secondStageFrom = 0;  // where a file's second stage begins, for the estimate
};

class TerminalSink : public vl::IWindowSink {
 public:
  // sourceOfRow names a list row for the messages ("" for -1: typed text).
  TerminalSink(SinkOptions options, std::function<std::string(int row)> sourceOfRow, FILE* out = stdout,
               FILE* err = stderr);

  // Work path -> the path the user gave (a document's work path is a
  // temporary text file).
  void NameSource(const std::string& workPath, const std::string& sourcePath);
  // Starts the progress line for a batch of `files` files.
  void BeginBatch(int files);

  void OnProbeDone(const std::string& workPath, bool ok) override;
  void OnCommandDone(int argument, int code, const vl::CommandOutcome& outcome) override;
  void OnItemProgress(int row, int percent) override;
  void OnItemDone(int row, const vl::ItemOutcome& outcome) override;
  void OnItemText(int row, const std::string& text) override;

  // Waits for the completion of a command with this code; false on
  // time-out. The outcome of the last such completion is returned in *out.
  bool WaitFor(vl::CommandCode code, vl::CommandOutcome* out, std::chrono::milliseconds timeout);
  // Wipes the progress line (before a notice is printed).
  void ClearLine();
  // A line for a named file that no job reports: one that could not be
  // listed, a skipped folder, or a file a stop left unconverted.
  void ReportItem(const std::string& source, const vl::ItemOutcome& outcome);
  // Whether a line has been printed for this source.
  bool Reported(const std::string& source) const;
  // A folder the walk did not enter: a warning, or a JSON line with
  // "error"; counted as a failure.
  void ReportSkippedFolder(const std::string& folder, const std::string& reason);
  // A file left alone because its output exists (--skip-existing): a note,
  // or a JSON line with "skipped":true. Not a failure.
  void ReportSkipped(const std::string& source, const std::string& existingOutput);
  // The closing line (stderr) or JSON object (stdout): converted, failed
  // and skipped files and the time the run took. Nothing when quiet.
  void ReportSummary(std::chrono::steady_clock::duration took);
  // Files that a stop ended before they were written.
  int StoppedItems() const;
  // Sources that have a line so far.
  int ReportedCount() const;
  int failedItems() const;

 private:
  void PrintOutcome(const std::string& source, const vl::ItemOutcome& outcome);

  SinkOptions options_;
  std::function<std::string(int)> sourceOfRow_;
  FILE* out_;
  FILE* err_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::map<int, int> completions_;  // code -> count
  std::map<int, vl::CommandOutcome> outcomes_;
  std::map<std::string, std::string> sources_;
  std::set<std::string> printed_;
  std::unique_ptr<ProgressBar> bar_;
  int currentRow_ = -2;
  int failed_ = 0;
  int stopped_ = 0;
  int converted_ = 0;
  int skipped_ = 0;
};

// "typed text" for the typed text's empty source, else the name escaped
// for a terminal.
std::string Shown(const std::string& source);
// The --json line of one file: source, output, ok, error, partial, and note,
// source_bytes and output_bytes where they apply.
std::string OutcomeJson(const std::string& source, const vl::ItemOutcome& outcome, bool skipped = false);
// The closing summary: a line for the terminal, or the --json object.
std::string SummaryLine(int converted, int failed, int skipped, std::chrono::steady_clock::duration took);
std::string SummaryJson(int converted, int failed, int skipped, std::chrono::steady_clock::duration took);

}  // namespace vlcli
