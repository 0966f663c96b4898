#include "cli/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace vlcli {
namespace {

// Signal handlers can reach only process-wide state; these two are the
// whole of it.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signals{0};

void OnSignal(int) {
  if (g_signals.fetch_add(1) >= 1) _exit(130);
  const char byte = 's';
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

StopSignal::StopSignal(std::function<void()> onStop) : onStop_(std::move(onStop)) {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  watcher_ = std::thread([this] {
    char byte = 0;
    if (read(g_pipe[0], &byte, 1) == 1 && byte == 's' && onStop_) onStop_();
  });
}

StopSignal::~StopSignal() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (g_pipe[1] >= 0) {
    const char quit = 'q';
    ssize_t ignored = write(g_pipe[1], &quit, 1);
    (void)ignored;
  }
  if (watcher_.joinable()) watcher_.join();
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool StopSignal::Stopped() const { return g_signals.load() > 0; }

}  // namespace vlcli
