// The parts of Session a window needs beyond the command line's: its
// running state, lookups and edits of single items, and replaceable jobs.
#include "app/session.h"
#include "app/session_parts.h"

namespace vl {

bool Session::Running() const { return p_->dispatcher->IsRunning(); }

int Session::ActiveCommandCount() const { return p_->dispatcher->ActiveJobCount(); }

std::optional<FileItem> Session::ItemBySourcePath(const std::string& sourcePath) const {
  return p_->list->GetBySourcePath(sourcePath);
}

std::optional<FileItem> Session::ItemByWorkPath(const std::string& workPath) const {
  return p_->list->GetByPath(workPath);
}

int Session::RowOfWorkPath(const std::string& workPath) const { return p_->list->IndexOf(workPath); }

bool Session::UpdateItem(const FileItem& item) { return p_->list->Update(item); }

void Session::ReplaceJobs(const JobsFactory& make) {
  if (!make) return;
  std::unique_ptr<ICommandJobs> jobs = make(p_->env);
  if (!jobs) return;
  p_->dispatcher->SetJobs(jobs.get());
  p_->replacedJobs = std::move(jobs);
}

}  // namespace vl
