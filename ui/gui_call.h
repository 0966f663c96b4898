#pragma once
// Runs a function on the GUI thread for a worker and waits for its result.
// Directly when the caller already is the GUI thread. At close, Cancel()
// releases every waiting worker and makes later calls return at once, so
// the window can wait for its workers without either side waiting forever.
#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace vlui {

class GuiCall {
 public:
  explicit GuiCall(QObject* context);
  ~GuiCall();
  GuiCall(const GuiCall&) = delete;
  GuiCall& operator=(const GuiCall&) = delete;

  // Runs fn on the context's thread; its result, or `cancelled` when the
  // call was cancelled or the context is gone. fn must own what it uses (it
  // may outlive the caller's stack after a cancel).
  int Run(std::function<int()> fn, int cancelled);
  // From the GUI thread, at close.
  void Cancel();
  bool Cancelled() const;

 private:
  struct Pending {
    std::function<int()> fn;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    int result = 0;
  };
  class Inbox;
  friend class Inbox;

  // On the GUI thread: runs the queued calls in the order they came.
  void Drain();
  static void Finish(Pending& call, bool contextGone);

  QPointer<QObject> context_;
  Inbox* inbox_;
  mutable std::mutex mutex_;
  std::set<std::shared_ptr<Pending>> pending_;  // every call a worker waits for
  std::deque<std::shared_ptr<Pending>> queued_;  // those not yet begun
  bool closed_ = false;
};

}  // namespace vlui
