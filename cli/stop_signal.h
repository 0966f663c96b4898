#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a stop request: the handler only writes a
// byte to a pipe; a watcher thread runs the callback outside signal context.
// A second signal while stopping ends the process at once.
#include <functional>
#include <thread>

namespace vlcli {

class StopSignal {
 public:
  explicit StopSignal(std::function<void()> onStop);
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Stopped() const;

 private:
  std::function<void()> onStop_;
  std::thread watcher_;
};

}  // namespace vlcli
