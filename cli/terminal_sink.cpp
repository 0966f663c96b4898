#include "cli/terminal_sink.h"

#include "jobs/command_codes.h"
#include "support/paths.h"

namespace vlcli {

TerminalSink::TerminalSink(SinkOptions options, std::function<std::string(int)> sourceOfRow, FILE* out,
                           FILE* err)
    : options_(options), sourceOfRow_(std::move(sourceOfRow)), out_(out), err_(err) {}

void TerminalSink::NameSource(const std::string& workPath, const std::string& sourcePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_[workPath] = sourcePath;
}

void TerminalSink::BeginBatch(int files) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (options_.progress && !options_.quiet)
    bar_ = std::make_unique<ProgressBar>(err_, files, options_.secondStageFrom);
  currentRow_ = -2;
}

void TerminalSink::ClearLine() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
}

void TerminalSink::OnProbeDone(const std::string& workPath, bool ok) {
  if (ok) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sources_.find(workPath);
  const std::string source = it == sources_.end() ? workPath : it->second;
  if (bar_) bar_->Clear();
  vl::ItemOutcome failed;
  failed.error = "it is not a readable recording or text file";
  PrintOutcome(source, failed);
  ++failed_;
}

void TerminalSink::OnCommandDone(int, int code, const vl::CommandOutcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (vl::IsConversionCommand(static_cast<vl::CommandCode>(code)) && bar_) bar_->Clear();
  completions_[code]++;
  outcomes_[code] = outcome;
  done_.notify_all();
}

void TerminalSink::OnItemProgress(int row, int percent) {
  std::string name;
  if (row >= 0 && sourceOfRow_) name = vl::FileNameOf(sourceOfRow_(row));
  std::lock_guard<std::mutex> lock(mutex_);
  if (!bar_) return;
  // The line follows the newest file; a finishing encode of the one before
  // it reports on its own row and is not drawn.
  if (row < currentRow_ && row >= 0) return;
  if (row != currentRow_) {
    currentRow_ = row;
    bar_->StartFile(row < 0 ? "typed text" : ShownOnTerminal(name));
  }
  bar_->SetPercent(percent);
}

void TerminalSink::OnItemText(int, const std::string& text) {
  if (!options_.liveText || options_.json || options_.quiet) return;
  // One line per recognised piece; the progress line is drawn below it.
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return;
  const size_t to = text.find_last_not_of(" \t\r\n");
  std::string line = text.substr(from, to - from + 1);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
  std::fprintf(out_, "%s\n", ShownOnTerminal(line).c_str());
  std::fflush(out_);
  if (bar_) bar_->Redraw();
}

void TerminalSink::OnItemDone(int row, const vl::ItemOutcome& outcome) {
  const std::string source = row < 0 ? "" : (sourceOfRow_ ? sourceOfRow_(row) : "");
  std::lock_guard<std::mutex> lock(mutex_);
  if (!outcome.ok) ++failed_;
  if (!bar_) {
    PrintOutcome(source, outcome);
    return;
  }
  // The line is wiped before the message and drawn again after it when
  // another file is still in work.
  bar_->Clear();
  PrintOutcome(source, outcome);
  if (row == currentRow_) {
    bar_->FinishFile();
    currentRow_ = -2;
  } else {
    bar_->FinishOther();
  }
}

void TerminalSink::PrintOutcome(const std::string& source, const vl::ItemOutcome& o) {
  printed_.insert(source);
  if (o.ok) ++converted_;
  if (!o.ok && o.error.rfind("stopped", 0) == 0) ++stopped_;
  if (options_.json) {
    std::fprintf(out_, "%s\n", OutcomeJson(source, o).c_str());
    std::fflush(out_);
  } else if (o.ok && !options_.quiet) {
    std::fprintf(out_, "%s -> %s\n", Shown(source).c_str(), ShownOnTerminal(o.outputPath).c_str());
    std::fflush(out_);
  }
  if (o.ok && !o.note.empty() && !options_.quiet)
    std::fprintf(err_, "note: %s: %s\n", Shown(source).c_str(), ShownOnTerminal(o.note).c_str());
  if (!o.language.empty() && o.languageProbability > 0 && !options_.quiet && !options_.json)
    std::fprintf(err_, "language: %s: %s (heard, %d %%)\n", Shown(source).c_str(), ShownOnTerminal(o.language).c_str(),
                 static_cast<int>(o.languageProbability * 100 + 0.5));
  if (!o.warning.empty())
    std::fprintf(err_, "warning: %s: %s\n", Shown(source).c_str(), ShownOnTerminal(o.warning).c_str());
  if (!o.ok) {
    if (o.partial)
      std::fprintf(err_, "failed: %s: %s; kept %s\n", Shown(source).c_str(), ShownOnTerminal(o.error).c_str(),
                   ShownOnTerminal(o.outputPath).c_str());
    else
      std::fprintf(err_, "failed: %s: %s\n", Shown(source).c_str(), ShownOnTerminal(o.error).c_str());
  }
}

void TerminalSink::ReportItem(const std::string& source, const vl::ItemOutcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
  if (!outcome.ok) ++failed_;
  PrintOutcome(source, outcome);
}

bool TerminalSink::Reported(const std::string& source) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return printed_.count(source) > 0;
}

void TerminalSink::ReportSkippedFolder(const std::string& folder, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
  ++failed_;
  if (options_.json) {
    vl::ItemOutcome skipped;
    skipped.error = reason;
    std::fprintf(out_, "%s\n", OutcomeJson(folder, skipped).c_str());
    std::fflush(out_);
  }
  std::fprintf(err_, "warning: %s: %s\n", ShownOnTerminal(folder).c_str(), ShownOnTerminal(reason).c_str());
}

void TerminalSink::ReportSkipped(const std::string& source, const std::string& existingOutput) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
  printed_.insert(source);
  ++skipped_;
  if (options_.json) {
    vl::ItemOutcome kept;
    kept.ok = true;
    kept.outputPath = existingOutput;
    std::fprintf(out_, "%s\n", OutcomeJson(source, kept, true).c_str());
    std::fflush(out_);
    return;
  }
  if (!options_.quiet)
    std::fprintf(err_, "skipped: %s: %s already exists\n", Shown(source).c_str(),
                 ShownOnTerminal(existingOutput).c_str());
}

void TerminalSink::ReportSummary(std::chrono::steady_clock::duration took) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) bar_->Clear();
  if (options_.json) {
    std::fprintf(out_, "%s\n", SummaryJson(converted_, failed_, skipped_, took).c_str());
    std::fflush(out_);
    return;
  }
  if (!options_.quiet) std::fprintf(err_, "%s\n", SummaryLine(converted_, failed_, skipped_, took).c_str());
}

int TerminalSink::ReportedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(printed_.size());
}

int TerminalSink::StoppedItems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

std::string Shown(const std::string& source) { return source.empty() ? "typed text" : ShownOnTerminal(source); }

std::string OutcomeJson(const std::string& source, const vl::ItemOutcome& o, bool skipped) {
  std::string line = "{\"source\":" + JsonQuote(source) + ",\"output\":" + JsonQuote(o.outputPath) +
                     ",\"ok\":" + (o.ok ? "true" : "false") + ",\"error\":" + JsonQuote(o.error) +
                     ",\"partial\":" + (o.partial ? "true" : "false");
  if (skipped) line += ",\"skipped\":true";
  if (!o.note.empty()) line += ",\"note\":" + JsonQuote(o.note);
  if (!o.warning.empty()) line += ",\"warning\":" + JsonQuote(o.warning);
  if (!o.language.empty()) {
    char probability[32];
    std::snprintf(probability, sizeof probability, "%.3f", o.languageProbability);
    line += ",\"language\":" + JsonQuote(o.language) + ",\"language_probability\":" + probability;
  }
  // A name that is not UTF-8 cannot travel exactly in JSON text: its bytes
  // come along in Base64.
  if (!IsValidUtf8(source)) line += ",\"source_bytes\":\"" + Base64Of(source) + "\"";
  if (!IsValidUtf8(o.outputPath)) line += ",\"output_bytes\":\"" + Base64Of(o.outputPath) + "\"";
  return line + "}";
}

bool TerminalSink::WaitFor(vl::CommandCode command, vl::CommandOutcome* out, std::chrono::milliseconds timeout) {
  const int code = vl::CodeValue(command);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_.wait_for(lock, timeout, [&] { return completions_[code] > 0; })) return false;
  completions_[code]--;
  if (out) *out = outcomes_[code];
  return true;
}

int TerminalSink::failedItems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

namespace {

std::string Count(int n) { return std::to_string(n); }

}  // namespace

std::string SummaryLine(int converted, int failed, int skipped, std::chrono::steady_clock::duration took) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(took);
  return "done: " + Count(converted) + " converted, " + Count(failed) + " failed, " + Count(skipped) +
         " skipped in " + FormatDuration(seconds);
}

std::string SummaryJson(int converted, int failed, int skipped, std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", seconds);
  return "{\"summary\":true,\"converted\":" + Count(converted) + ",\"failed\":" + Count(failed) +
         ",\"skipped\":" + Count(skipped) + ",\"seconds\":" + time + "}";
}

}  // namespace vlcli
