#pragma once
// One line on a terminal: the current file's percent and the whole batch's,
// with elapsed time and an estimate of what is left. When a file's first
// stage is quick and its second is the real work (a recording's decode, then
// its recognition), the estimate comes from the second stage's rate so far.
#include <chrono>
#include <cstdio>
#include <string>

namespace vlcli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  // Draws on `out` (a terminal); total is the number of files in the batch;
  // secondStageFrom: the percent where a file's second stage begins (0: the
  // estimate uses the whole time).
  ProgressBar(FILE* out, int total, int secondStageFrom = 0);

  void StartFile(const std::string& name);
  void SetPercent(int percent, Clock::time_point now = Clock::now());
  // Draws the line again (after a message was printed in its place).
  void Redraw();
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
  // Seconds left, -1 when not known yet.
  std::chrono::seconds FileLeft(Clock::time_point now) const;
  std::chrono::seconds BatchLeft(Clock::time_point now, int overall) const;

  FILE* out_;
  int total_;
  int secondStageFrom_;
  bool marked_ = false;  // the second stage's first report was seen
  int markPercent_ = 0;
  Clock::time_point markTime_;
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
