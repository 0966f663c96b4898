#pragma once
// One line on a terminal: the current file's percent and the whole batch's,
// with elapsed time and an estimate of what is left.
#include <chrono>
#include <cstdio>
#include <string>

namespace vlcli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  // Draws on `out` (a terminal); total is the number of files in the batch.
  ProgressBar(FILE* out, int total);

  void StartFile(const std::string& name);
  void SetPercent(int percent);
  void FinishFile();
  // A file finished that is not the one drawn (its output was encoded
  // while the next file was already being worked on).
  void FinishOther();
  // Wipes the line so a message can be printed in its place.
  void Clear();

  // The text of the line, without the carriage return (tests).
  std::string Line(Clock::time_point now) const;

 private:
  void Draw();

  FILE* out_;
  int total_;
  int finished_ = 0;
  int percent_ = 0;
  std::string name_;
  Clock::time_point batchStart_;
  Clock::time_point fileStart_;
  bool drawn_ = false;
};

// "mm:ss", or "h:mm:ss" from one hour on.
std::string FormatDuration(std::chrono::seconds s);

}  // namespace vlcli
