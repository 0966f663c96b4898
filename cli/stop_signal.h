#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a stop request: the handler only writes a
// byte to a pipe; a watcher thread runs the callbacks outside signal
// context. The first signal asks for a stop; a second one runs onAbandon
// (removing what the run has half written) and ends the process with 130;
// a third ends it at once, should that be stuck.
#include <functional>
#include <thread>

namespace vlcli {

class StopSignal {
 public:
  explicit StopSignal(std::function<void()> onStop, std::function<void()> onAbandon = {});
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Stopped() const;

 private:
  void Watch();

  std::function<void()> onStop_;
  std::function<void()> onAbandon_;
  std::thread watcher_;
};

}  // namespace vlcli
