#pragma once
// One terminal line for a model download: which file of how many, bytes,
// speed and time left, redrawn at most ten times a second.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vlcli {

class DownloadBar {
 public:
  using Clock = std::chrono::steady_clock;
  DownloadBar(FILE* out, std::string model);

  // fileIndex is 1-based; allTotal 0 when unknown.
  void Update(const std::string& file, int fileIndex, int fileCount, uint64_t allDone, uint64_t allTotal);
  void Waiting();
  void Clear();

  // The line's text for the given state and elapsed time (tests).
  static std::string Line(const std::string& model, const std::string& file, int fileIndex, int fileCount,
                          uint64_t done, uint64_t total, uint64_t startedAt, std::chrono::milliseconds elapsed);

 private:
  FILE* out_;
  std::string model_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  bool started_ = false;
  uint64_t startBytes_ = 0;  // bytes already there when this run began
  bool drawn_ = false;
};

}  // namespace vlcli
