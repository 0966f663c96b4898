/*
 * Turns amounts done into calls on the sink: Report thins them out and passes the rest to
 * ReportAlways, which clamps them and picks the callback by kind.
 */
#include "audio/progress_reporter.h"

#include <algorithm>
#include <utility>

namespace vl {

ProgressReporter::ProgressReporter(IProgressHandler* sink, Kind kind, std::string path, int64_t total)
    : sink_(sink), kind_(kind), path_(std::move(path)), total_(std::max<int64_t>(total, 0)) {}

void ProgressReporter::Report(int64_t done) {
  if (sink_ == nullptr || total_ <= 0) return;
  done = std::clamp<int64_t>(done, 0, total_);
  // A total of 5,000,000 gives a unit of 5,000: 12,000 is step 2, and 14,000 after it is dropped.
  int64_t unit = std::max<int64_t>(total_ / 1000, 1);
  int64_t step = done / unit;
  if (step == lastStep_) return;
  lastStep_ = step;
  ReportAlways(done);
}

void ProgressReporter::ReportAlways(int64_t done) {
  if (sink_ == nullptr) return;
  done = std::clamp<int64_t>(done, 0, total_);
  if (kind_ == kDecode) {
    sink_->OnDecodeProgress(path_, done, total_);
  } else {
    sink_->OnEncodeProgress(path_, done, total_);
  }
}

void ProgressReporter::ReportShare(int64_t done, int64_t of) {
  // The long double keeps the product from overflowing 64 bits.
  if (of <= 0) return;
  ReportAlways(static_cast<int64_t>(static_cast<long double>(done) * total_ / of));
}

}  // namespace vl
