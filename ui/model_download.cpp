/*
 * Runs a model pull on a worker thread and passes its progress and result to the thread this
 * object lives in. The pull's callback stores the newest figures under the mutex and queues a
 * Deliver unless one is pending. The result is queued last.
 */
#include "ui/model_download.h"

#include <QMetaObject>

#include <algorithm>

namespace vlui {

ModelDownloadProgress ShareOf(const vl::ModelEntry& entry, const vl::PullProgress& p) {
  ModelDownloadProgress share;
  share.waiting = p.waiting;
  share.total = entry.TotalBytes();
  if (p.waiting || p.fileIndex < 1) return share;
  const uint64_t before = p.allDone - p.fileDone;  // files finished, at their real size
  uint64_t rest = 0;
  // fileIndex counts from 1, so here it is the file after the current one: with catalogue sizes
  // 100, 200, 300, file 2 at 50 of 210 gives 100 + 210 + 300 = 610.
  for (size_t i = static_cast<size_t>(p.fileIndex); i < entry.files.size(); ++i) rest += entry.files[i].size;
  share.done = p.allDone;
  share.total = before + std::max(p.fileTotal, p.fileDone) + rest;
  return share;
}

ModelDownload::ModelDownload(vl::ModelStore store, std::string name, ProgressFn progress, DoneFn done,
                             QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      name_(std::move(name)),
      entry_(vl::FindCatalogueEntry(name_)),
      progress_(std::move(progress)),
      done_(std::move(done)),
      thread_([this] { Run(); }) {}

ModelDownload::~ModelDownload() {
  cancel_.store(true);
  if (thread_.joinable()) thread_.join();
}

void ModelDownload::Run() {
  vl::PullResult result = store_.Pull(name_, [this](const vl::PullProgress& p) { Post(p); }, &cancel_);
  // A pull that succeeded despite the cancel stays a success.
  if (cancel_.load() && !result.ok()) result.status = vl::DownloadStatus::kStopped;
  // The end goes after any progress still queued, so it is the last call.
  QMetaObject::invokeMethod(
      this, [this, result] { if (done_) done_(result); }, Qt::QueuedConnection);
}

void ModelDownload::Post(const vl::PullProgress& p) {
  if (!entry_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = ShareOf(*entry_, p);
  }
  if (queued_.exchange(true)) return;
  QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void ModelDownload::Deliver() {
  // Cleared before the read, so a Post landing in between queues another call; cleared afterwards,
  // its figures could go undelivered.
  queued_.store(false);
  ModelDownloadProgress p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p = latest_;
  }
  if (progress_) progress_(p);
}

}  // namespace vlui
