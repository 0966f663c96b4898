#pragma once
// Turns the two progress stages of one file into row percentages for the
// window: the first stage (decoding, or synthesis) covers 0 to its share
// (50 percent unless set), the second (encoding, or recognition) the rest up
// to 100. Only even percentages are sent (an odd one as the even one below
// it), and never the same one twice in a row for a row.
#include <atomic>
#include <mutex>
#include <string>

#include "model/progress_handler.h"
#include "model/window_sink.h"

namespace vl {

class FileList;

// The first stage's share of a recording's row when it is recognised.
// Measured on a 30-minute recording (16 kHz Wav): its decode and the two
// conversions to the recognizers' format took 11 s, its recognition 200 s
// with pocketsphinx on 4 recognizers (Whisper and the cloud take longer
// still): 5 percent at the most, so the row's percentage follows the time
// the work takes. Even, as only even percentages are sent.
inline constexpr int kRecognitionDecodeShare = 4;

class ProgressForwarder : public IProgressHandler {
 public:
  explicit ProgressForwarder(const FileList& list) : list_(list) {}

  // The window of the command now running; null silences the forwarder.
  void SetSink(IWindowSink* sink);
  // The first stage's share in percent (1..99) for the files from now on.
  void SetFirstStageShare(int percent);

  void OnDecodeProgress(const std::string& path, int64_t done, int64_t total) override;
  void OnEncodeProgress(const std::string& path, int64_t done, int64_t total) override;
  void OnRecognisedText(const std::string& path, const std::string& text) override;

  // The percentage for a stage, truncated, before the even-only filter;
  // firstShare is the first stage's part of the row in percent.
  static int Percent(int64_t done, int64_t total, bool secondStage, int firstShare = 50);

 private:
  void Forward(const std::string& path, int percent);

  const FileList& list_;
  std::mutex mutex_;
  IWindowSink* sink_ = nullptr;
  int lastRow_ = -2;
  int lastPercent_ = -1;
  std::atomic<int> firstShare_{50};
};

}  // namespace vl
