#pragma once
// SIGTERM and SIGINT for the window program: the handler only writes a byte
// to a pipe (async-signal-safe); the GUI thread reads it through a
// QSocketNotifier and runs `onSignal` there, so a stop asked by the session
// manager or `kill` goes through the same close as the user's (job stopped
// with the bounded wait, session and run folder gone) instead of ending the
// process with its run folder left behind.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vlui {

class TerminationWatcher : public QObject {
 public:
  // Installs the handlers; one watcher per process.
  explicit TerminationWatcher(std::function<void()> onSignal);
  // Puts the default handlers back.
  ~TerminationWatcher() override;
  TerminationWatcher(const TerminationWatcher&) = delete;
  TerminationWatcher& operator=(const TerminationWatcher&) = delete;

  bool installed() const { return installed_; }

 private:
  void Drain();

  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool installed_ = false;
};

}  // namespace vlui
