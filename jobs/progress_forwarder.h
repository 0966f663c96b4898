#pragma once
// Turns the two progress stages of one file into row percentages for the
// window: the first stage (decoding, or synthesis) covers 0 to 50 percent,
// the second (encoding, or recognition) 50 to 100. Only even percentages are
// sent, and never the same one twice in a row for a row.
#include <atomic>
#include <mutex>
#include <string>

#include "model/progress_handler.h"
#include "model/window_sink.h"

namespace vl {

class FileList;

class ProgressForwarder : public IProgressHandler {
 public:
  explicit ProgressForwarder(const FileList& list) : list_(list) {}

  // The window of the command now running; null silences the forwarder.
  void SetSink(IWindowSink* sink);

  void OnDecodeProgress(const std::string& path, int64_t done, int64_t total) override;
  void OnEncodeProgress(const std::string& path, int64_t done, int64_t total) override;

  // The percentage for a stage, truncated, before the even-only filter.
  static int Percent(int64_t done, int64_t total, bool secondStage);

 private:
  void Forward(const std::string& path, int percent);

  const FileList& list_;
  std::mutex mutex_;
  IWindowSink* sink_ = nullptr;
  int lastRow_ = -2;
  int lastPercent_ = -1;
};

}  // namespace vl
