#pragma once
// Forwards a step's progress to the sink, at most once per thousandth of
// the total (plus the final amount), so long files do not flood the window.
#include <cstdint>
#include <string>

#include "model/progress_handler.h"

namespace vl {

class ProgressReporter {
 public:
  enum Kind { kDecode, kEncode };
  // sink may be null, which silences the reporter.
  ProgressReporter(IProgressHandler* sink, Kind kind, std::string path, int64_t total);

  // Reports `done` (clamped to the total) when it moved on by a thousandth.
  void Report(int64_t done);
  // Reports `done` whatever the step.
  void ReportAlways(int64_t done);
  // Reports `done` out of `of` as the same share of the total, for steps
  // that work on an intermediate file of another size than the one whose
  // size is the total.
  void ReportShare(int64_t done, int64_t of);
  int64_t total() const { return total_; }

 private:
  IProgressHandler* sink_;
  Kind kind_;
  std::string path_;
  int64_t total_;
  int64_t lastStep_ = -1;
};

}  // namespace vl
