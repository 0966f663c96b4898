#include "jobs/progress_forwarder.h"

#include <algorithm>

#include "jobs/file_list.h"

namespace vl {

void ProgressForwarder::SetSink(IWindowSink* sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = sink;
  lastRow_ = -2;
  lastPercent_ = -1;
}

void ProgressForwarder::SetFirstStageShare(int percent) { firstShare_ = std::clamp(percent, 1, 99); }

int ProgressForwarder::Percent(int64_t done, int64_t total, bool secondStage, int firstShare) {
  if (total <= 0) return secondStage ? 100 : firstShare;
  done = std::clamp<int64_t>(done, 0, total);
  // Single-precision quotient, widened, scaled to the stage's part, shifted
  // for the second stage: the window's historic rounding, so 49 never
  // appears for a finished first stage of one half.
  const double first = firstShare / 100.0;
  double share = static_cast<double>(static_cast<float>(done) / static_cast<float>(total)) *
                 (secondStage ? 1.0 - first : first);
  if (secondStage) share += first;
  return static_cast<int>(static_cast<float>(share) * 100.0f);
}

void ProgressForwarder::OnDecodeProgress(const std::string& path, int64_t done, int64_t total) {
  Forward(path, Percent(done, total, false, firstShare_));
}

void ProgressForwarder::OnEncodeProgress(const std::string& path, int64_t done, int64_t total) {
  Forward(path, Percent(done, total, true, firstShare_));
}

void ProgressForwarder::OnRecognisedText(const std::string& path, const std::string& text) {
  if (text.empty()) return;
  const int row = list_.IndexOf(path);
  IWindowSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sink = sink_;
  }
  if (sink) sink->OnItemText(row, text);
}

void ProgressForwarder::Forward(const std::string& path, int percent) {
  // An odd percentage is shown as the even one below it: dropped, a file
  // whose every step lands on an odd number (17 equal chunks past a 4
  // percent decode) would show no progress until its end.
  percent -= percent % 2;
  const int row = list_.IndexOf(path);
  IWindowSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sink_ || (row == lastRow_ && percent == lastPercent_)) return;
    lastRow_ = row;
    lastPercent_ = percent;
    sink = sink_;
  }
  sink->OnItemProgress(row, percent);
}

}  // namespace vl
