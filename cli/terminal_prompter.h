#pragma once
// Notices of the jobs on a terminal: printed on stderr, answered OK at once,
// so a batch never waits for a key press.
#include <cstdio>
#include <functional>
#include <mutex>

#include "model/prompter.h"

namespace vlcli {

class TerminalPrompter : public vl::IPrompter {
 public:
  // beforePrint runs first (to wipe a progress line); may be empty.
  explicit TerminalPrompter(FILE* out, std::function<void()> beforePrint = {})
      : out_(out), beforePrint_(std::move(beforePrint)) {}
  int ShowTip(const vl::TipText& tip) override;

 private:
  FILE* out_;
  std::function<void()> beforePrint_;
  std::mutex mutex_;
};

}  // namespace vlcli
