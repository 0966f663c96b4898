/*
 * Turns SIGTERM and SIGINT into a normal call on the event loop. The handler only writes a byte to
 * a pipe; the notifier sees it and Drain runs the callback, outside the limits that hold inside a
 * signal handler.
 */
#include "ui/termination_watcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vlui {
namespace {

// The pipe's ends; written by the handler, so plain ints.
int gPipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT};

extern "C" void OnTerminationSignal(int signal) {
  // The signal may land between a failed call and the reading of its errno, so write must not
  // change it.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up: losing this byte loses nothing.
  ssize_t ignored = write(gPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

TerminationWatcher::TerminationWatcher(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  // The pipe is shared by the process: a second watcher stays idle, and its destructor leaves the
  // first one's handlers alone.
  if (gPipe[0] >= 0) return;
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and Drain's loop ends once
  // the pipe is empty.
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction sa = {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
  installed_ = true;
}

TerminationWatcher::~TerminationWatcher() {
  if (!installed_) return;
  // Default handling comes back before the pipe closes, so that a late signal does not write to a
  // closed descriptor.
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaction(s, &sa, nullptr);
  notifier_.reset();
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TerminationWatcher::Drain() {
  unsigned char bytes[64];
  bool any = false;
  for (;;) {
    const ssize_t n = read(gPipe[0], bytes, sizeof bytes);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // Signals that pile up before the drain lead to one call.
  if (any && onSignal_) onSignal_();
}

}  // namespace vlui
