#pragma once
// Runs a function on the GUI thread for a worker and waits for its result.
// Directly when the caller already is the GUI thread. At close, Cancel()
// releases every waiting worker and makes later calls return at once, so
// the window can wait for its workers without either side waiting forever.
#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace vlui {

class GuiCall {
 public:
  explicit GuiCall(QObject* context) : context_(context) {}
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
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    int result = 0;
  };

  QPointer<QObject> context_;
  mutable std::mutex mutex_;
  std::set<std::shared_ptr<Pending>> pending_;
  bool closed_ = false;
};

}  // namespace vlui
