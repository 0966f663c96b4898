#include "ui/gui_call.h"

#include <QMetaObject>
#include <QThread>

namespace vlui {

int GuiCall::Run(std::function<int()> fn, int cancelled) {
  QObject* context = context_.data();
  if (!context || Cancelled()) return cancelled;
  if (QThread::currentThread() == context->thread()) return fn();

  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return cancelled;
    pending_.insert(pending);
  }
  const bool posted = QMetaObject::invokeMethod(
      context,
      [pending, fn = std::move(fn)] {
        {
          std::lock_guard<std::mutex> lock(pending->mutex);
          if (pending->cancelled) return;
        }
        const int result = fn();
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->result = result;
        pending->done = true;
        pending->cv.notify_all();
      },
      Qt::QueuedConnection);
  int result = cancelled;
  if (posted) {
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done || pending->cancelled; });
    if (pending->done) result = pending->result;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.erase(pending);
  return result;
}

void GuiCall::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (const auto& p : pending_) {
    std::lock_guard<std::mutex> hold(p->mutex);
    p->cancelled = true;
    p->cv.notify_all();
  }
}

bool GuiCall::Cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace vlui
