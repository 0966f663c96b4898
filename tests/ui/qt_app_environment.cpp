/*
 * Gives the test run one QApplication, on the offscreen platform or on an Xvfb server of its own,
 * and a wait that keeps the event loop turning. SetUp puts the platform choice into the
 * environment before it builds the application, since Qt reads it there. TearDown destroys the
 * application first, then ends and reaps Xvfb.
 */
#include "tests/ui/qt_app_environment.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/app_setup.h"

extern char** environ;

namespace vltest {
namespace {

// QApplication keeps references to these, so they have to outlive it.
int g_argc = 1;
char g_name[] = "vocalith-test";
char* g_argv[] = {g_name, nullptr};

}  // namespace

// Xvfb writes its display number to the pipe once it accepts clients.
bool QtAppEnvironment::StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ);
  // Leaves the child as the only writer, so the read below meets end-of-file if Xvfb exits early
  // instead of blocking.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  xvfbPid_ = pid;
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return false;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

void QtAppEnvironment::SetUp() {
  if (xvfb_) {
    ASSERT_TRUE(StartXvfb()) << "Xvfb could not be started (Debian package xvfb)";
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  unsetenv("WAYLAND_DISPLAY");
  vlui::ChooseMediaBackend();
  app_ = std::make_unique<QApplication>(g_argc, g_argv);
  vlui::InstallLook(*app_);
}

void QtAppEnvironment::TearDown() {
  app_.reset();
  if (xvfbPid_ > 0) {
    kill(xvfbPid_, SIGTERM);
    waitpid(xvfbPid_, nullptr, 0);
  }
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // Asked once more, so a condition met during the last round still counts.
  return done();
}

}  // namespace vltest
