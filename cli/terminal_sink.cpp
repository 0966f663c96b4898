#include "cli/terminal_sink.h"

#include "jobs/command_codes.h"
#include "support/paths.h"

namespace vlcli {

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

TerminalSink::TerminalSink(SinkOptions options, std::function<std::string(int)> sourceOfRow, FILE* out,
                           FILE* err)
    : options_(options), sourceOfRow_(std::move(sourceOfRow)), out_(out), err_(err) {}

void TerminalSink::NameSource(const std::string& workPath, const std::string& sourcePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_[workPath] = sourcePath;
}

void TerminalSink::BeginBatch(int files) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (options_.progress && !options_.quiet) bar_ = std::make_unique<ProgressBar>(err_, files);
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
  std::fprintf(err_, "cannot read %s: it is not a readable recording or text file\n", source.c_str());
  if (options_.json)
    std::fprintf(out_, "{\"source\":%s,\"output\":\"\",\"ok\":false,\"error\":%s,\"partial\":false}\n",
                 JsonQuote(source).c_str(), JsonQuote("the file could not be read").c_str());
  std::fflush(out_);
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
    bar_->StartFile(row < 0 ? "typed text" : name);
  }
  bar_->SetPercent(percent);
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
  const std::string shown = source.empty() ? "typed text" : source;
  if (options_.json) {
    std::fprintf(out_, "{\"source\":%s,\"output\":%s,\"ok\":%s,\"error\":%s,\"partial\":%s}\n",
                 JsonQuote(source).c_str(), JsonQuote(o.outputPath).c_str(), o.ok ? "true" : "false",
                 JsonQuote(o.error).c_str(), o.partial ? "true" : "false");
    std::fflush(out_);
  } else if (o.ok && !options_.quiet) {
    std::fprintf(out_, "%s -> %s\n", shown.c_str(), o.outputPath.c_str());
    std::fflush(out_);
  }
  if (!o.ok) {
    if (o.partial)
      std::fprintf(err_, "failed: %s: %s; kept %s\n", shown.c_str(), o.error.c_str(), o.outputPath.c_str());
    else
      std::fprintf(err_, "failed: %s: %s\n", shown.c_str(), o.error.c_str());
  }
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

}  // namespace vlcli
