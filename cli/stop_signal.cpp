#include "cli/stop_signal.h"

#include <errno.h>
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
  const int before = g_signals.fetch_add(1);
  if (before >= 2) _exit(130);
  const char byte = before == 0 ? 's' : 'a';
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

StopSignal::StopSignal(std::function<void()> onStop, std::function<void()> onAbandon)
    : onStop_(std::move(onStop)), onAbandon_(std::move(onAbandon)) {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

void StopSignal::Watch() {
  for (;;) {
    char byte = 0;
    const ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || byte == 'q') return;
    if (byte == 's' && onStop_) onStop_();
    if (byte == 'a') {
      if (onAbandon_) onAbandon_();
      _exit(130);
    }
  }
}

StopSignal::~StopSignal() {
  // What follows is the session's own teardown, which removes the part
  // files and the run folder: a late Ctrl-C must not kill the process in
  // the middle of it (the default action would), and it is short.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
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
