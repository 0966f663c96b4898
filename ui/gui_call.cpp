#include "ui/gui_call.h"

#include <QMetaObject>
#include <QThread>

namespace vlui {

// The calls travel in GuiCall's own queue, under its mutex; Qt's event
// queue carries only a "drain" call with no data. A worker's function and
// the GUI thread's run of it are then ordered by a lock that every tool
// sees, ThreadSanitizer included (it cannot see inside Qt's event queue).
class GuiCall::Inbox : public QObject {
  Q_OBJECT
 public:
  explicit Inbox(GuiCall* owner) : owner_(owner) {}
  Q_INVOKABLE void Drain() { owner_->Drain(); }

 private:
  GuiCall* owner_;
};

GuiCall::GuiCall(QObject* context) : context_(context), inbox_(new Inbox(this)) {
  if (context) inbox_->moveToThread(context->thread());
}

GuiCall::~GuiCall() { delete inbox_; }

int GuiCall::Run(std::function<int()> fn, int cancelled) {
  QObject* context = context_.data();
  if (!context || Cancelled()) return cancelled;
  if (QThread::currentThread() == context->thread()) return fn();

  auto pending = std::make_shared<Pending>();
  pending->fn = std::move(fn);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return cancelled;
    pending_.insert(pending);
    queued_.push_back(pending);
  }
  int result = cancelled;
  if (QMetaObject::invokeMethod(inbox_, "Drain", Qt::QueuedConnection)) {
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done || pending->cancelled; });
    if (pending->done) result = pending->result;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.erase(pending);
  return result;
}

void GuiCall::Drain() {
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queued_.empty()) return;
      next = queued_.front();
      queued_.pop_front();
    }
    Finish(*next, context_.isNull());
  }
}

// A call may open a dialog whose own loop drains the calls after it. What
// the function holds is let go here, on the GUI thread, as it was made for.
void GuiCall::Finish(Pending& call, bool contextGone) {
  {
    std::lock_guard<std::mutex> lock(call.mutex);
    if (contextGone) {
      call.cancelled = true;
      call.cv.notify_all();
    }
    if (call.cancelled) {
      call.fn = nullptr;
      return;
    }
  }
  const int result = call.fn();
  call.fn = nullptr;
  std::lock_guard<std::mutex> lock(call.mutex);
  call.result = result;
  call.done = true;
  call.cv.notify_all();
}

void GuiCall::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (const auto& q : queued_) q->fn = nullptr;  // never run
  queued_.clear();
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

#include <gui_call.moc>  // the moc output for Inbox
