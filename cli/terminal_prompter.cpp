/*
 * Prints a job's notice as one line under a lock, so notices from several threads do not mix, and
 * answers OK.
 */
#include "cli/terminal_prompter.h"

#include <string>

namespace vlcli {

int TerminalPrompter::ShowTip(const vl::TipText& tip) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (beforePrint_) beforePrint_();
  std::string text;
  for (const std::string* part : {&tip.headline, &tip.line1, &tip.line2, &tip.line3})
    text += *part;
  std::fprintf(out_, "notice: %s\n", text.c_str());
  std::fflush(out_);
  return vl::kTipOk;
}

}  // namespace vlcli
