#include "app/typed_text_files.h"

#include <algorithm>
#include <utility>

#include "jobs/img_evt_manager.h"
#include "support/files.h"

namespace vl {

TypedTextFiles::TypedTextFiles(IWindowSink& frontEnd, std::string runFolder)
    : frontEnd_(frontEnd), runFolder_(std::move(runFolder)) {}

void TypedTextFiles::SetDispatcher(const CImgEvtManager* dispatcher) { dispatcher_ = dispatcher; }

void TypedTextFiles::AddSource(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.push_back(path);
}

void TypedTextFiles::Sweep() {
  if (!dispatcher_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A source not in use now is never read again: a queued command reads the
  // newest source, and a newer one is always a new file.
  auto unused = [this](const std::string& path) {
    if (dispatcher_->TextSourceInUse(path)) return false;
    RemoveFileQuietly(path);
    return true;
  };
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(), unused), sources_.end());
  // Only a try-listen is written into the run folder; a conversion's output
  // is the user's file and never touched here.
  const std::string latest = dispatcher_->GetTextOutputPath();
  if (latest.size() <= runFolder_.size() || latest.compare(0, runFolder_.size(), runFolder_) != 0) return;
  if (latest == preview_) return;
  if (!preview_.empty()) RemoveFileQuietly(preview_);
  preview_ = latest;
}

void TypedTextFiles::OnProbeDone(const std::string& workPath, bool ok) { frontEnd_.OnProbeDone(workPath, ok); }

void TypedTextFiles::OnCommandDone(int argument, int code, const CommandOutcome& outcome) {
  Sweep();
  frontEnd_.OnCommandDone(argument, code, outcome);
}

void TypedTextFiles::OnItemProgress(int row, int percent) { frontEnd_.OnItemProgress(row, percent); }

void TypedTextFiles::OnItemDone(int row, const ItemOutcome& outcome) { frontEnd_.OnItemDone(row, outcome); }

void TypedTextFiles::OnItemText(int row, const std::string& text) { frontEnd_.OnItemText(row, text); }

}  // namespace vl
