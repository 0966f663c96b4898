// The parts of Session a window needs beyond the command line's: its
// running state, lookups and edits of single items, the engine set up again
// after a model download, and replaceable jobs.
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

bool Session::ReloadEngine() {
  // Tests' jobs were made on the engine they began with.
  if (Running() || ActiveCommandCount() > 0 || p_->replacedJobs) return false;
  EngineSetup fresh;
  std::string why;
  if (!SetUpEngine(p_->config, &fresh, &why)) return false;
  // The old engine goes only after the jobs that point at it: moved out
  // whole, so its recognizer still ends before its pool.
  EngineSetup old = std::move(p_->engine);
  p_->engine = std::move(fresh);
  p_->env.localEngine = p_->engine.choice.local;
  p_->env.localRecognizer = p_->engine.recognizer.get();
  p_->env.clients = p_->engine.clients.get();
  auto jobs = std::make_unique<ConversionJobs>(p_->env);
  if (!p_->replacedJobs) p_->dispatcher->SetJobs(jobs.get());
  std::swap(p_->jobs, jobs);
  return true;
}

void Session::ReplaceJobs(const JobsFactory& make) {
  if (!make) return;
  std::unique_ptr<ICommandJobs> jobs = make(p_->env);
  if (!jobs) return;
  p_->dispatcher->SetJobs(jobs.get());
  p_->replacedJobs = std::move(jobs);
}

}  // namespace vl
