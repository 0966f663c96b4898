#pragma once
// One QApplication for a test program, made before the first test on the
// main thread: offscreen, or on a private Xvfb display started for the run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace vltest {

class QtAppEnvironment : public ::testing::Environment {
 public:
  explicit QtAppEnvironment(bool xvfb) : xvfb_(xvfb) {}
  void SetUp() override;
  void TearDown() override;

 private:
  bool StartXvfb();

  bool xvfb_;
  int xvfbPid_ = -1;
  std::unique_ptr<QApplication> app_;
};

// Runs the event loop until `done` holds or `ms` pass; the final value of done().
bool WaitFor(const std::function<bool()>& done, int ms);

}  // namespace vltest
