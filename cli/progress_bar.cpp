/*
 * Keeps a single terminal line up to date with two percentages and two estimates, one for the
 * current file and one for the batch. StartFile resets the file's state, SetPercent moves it on,
 * and FinishFile counts the file and wipes the line. Clear and Redraw bracket a message printed in
 * between, and drawn_ records whether the line is on the screen. The estimates are worked out anew
 * at each drawing from the stored start times and percentages.
 */
#include "cli/progress_bar.h"

#include <algorithm>

namespace vlcli {
namespace {

constexpr int kBarWidth = 20;

// Assumes a steady pace: 30 s spent on 25 % leaves 30 * 75 / 25 = 90 s. At 0 % there is no pace
// yet, and the division must not be reached.
std::chrono::seconds Remaining(std::chrono::steady_clock::duration elapsed, int percent) {
  if (percent <= 0) return std::chrono::seconds(-1);
  auto left = elapsed * (100 - percent) / percent;
  return std::chrono::duration_cast<std::chrono::seconds>(left);
}

std::string Eta(std::chrono::seconds left) {
  return left.count() < 0 ? "--:--" : FormatDuration(left);
}

}  // namespace

// 3725 s gives "1:02:05" and 65 s gives "01:05"; a negative time counts as 0.
std::string FormatDuration(std::chrono::seconds s) {
  long long t = std::max<long long>(0, s.count());
  char buf[32];
  if (t >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
  return buf;
}

// total is at least 1 because Line divides by it.
ProgressBar::ProgressBar(FILE* out, int total, int secondStageFrom)
    : out_(out),
      total_(std::max(1, total)),
      secondStageFrom_(std::clamp(secondStageFrom, 0, 99)),
      batchStart_(Clock::now()),
      fileStart_(batchStart_) {}

void ProgressBar::StartFile(const std::string& name) {
  name_ = name;
  percent_ = 0;
  marked_ = false;
  fileStart_ = Clock::now();
  Draw();
}

void ProgressBar::SetPercent(int percent, Clock::time_point now) {
  percent = std::clamp(percent, 0, 100);
  // The second stage's own first report: the time before it (decode,
  // conversions that report nothing) is not its pace.
  if (secondStageFrom_ > 0 && !marked_ && percent > secondStageFrom_) {
    marked_ = true;
    markPercent_ = percent;
    markTime_ = now;
  }
  // An unchanged percent is drawn again only if the line was wiped meanwhile.
  if (percent == percent_ && drawn_) return;
  percent_ = percent;
  Draw();
}

void ProgressBar::Redraw() {
  if (!name_.empty()) Draw();
}

std::chrono::seconds ProgressBar::FileLeft(Clock::time_point now) const {
  if (secondStageFrom_ <= 0 || percent_ >= 100) return Remaining(now - fileStart_, percent_);
  // The quick first stage says nothing of the second's pace.
  if (!marked_ || percent_ <= markPercent_) return std::chrono::seconds(-1);
  // Marked at 30 %, then 50 % after 40 s: 40 * 50 / 20 = 100 s left.
  const auto left = (now - markTime_) * (100 - percent_) / (percent_ - markPercent_);
  return std::chrono::duration_cast<std::chrono::seconds>(left);
}

std::chrono::seconds ProgressBar::BatchLeft(Clock::time_point now, int overall) const {
  if (secondStageFrom_ <= 0 || finished_ > 0) return Remaining(now - batchStart_, overall);
  // Before the first file is done, the files to come are guessed to take
  // as long as this one.
  const std::chrono::seconds file = FileLeft(now);
  if (file.count() < 0) return file;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now - fileStart_) + file;
  // With 3 files, 20 s spent and 100 s left on the first: 100 + 120 * 2 = 340 s.
  return file + whole * (total_ - 1);
}

void ProgressBar::FinishFile() {
  finished_ = std::min(total_, finished_ + 1);
  // Without this reset the finished file would count twice in the overall percent.
  percent_ = 0;
  name_.clear();
  Clear();
}

void ProgressBar::FinishOther() {
  finished_ = std::min(total_, finished_ + 1);
  if (!name_.empty()) Draw();
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
}

std::string ProgressBar::Line(Clock::time_point now) const {
  // One of 4 files done and the next at 50 %: (100 + 50) / 4 = 37.
  const int overall = (finished_ * 100 + percent_) / total_;
  const int filled = percent_ * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  std::string name = name_;
  if (name.size() > 30) {
    // The tail of the name, cut where a character starts.
    size_t from = name.size() - 27;
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    // At most 30 bytes: the dots and up to 27 from the name.
    name = "..." + name.substr(from);
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, "%3d%% [%s] %s  %s ETA %s | %d/%d %3d%% ETA %s", percent_,
                bar.c_str(), name.c_str(),
                FormatDuration(std::chrono::duration_cast<std::chrono::seconds>(now - fileStart_)).c_str(),
                Eta(FileLeft(now)).c_str(), std::min(finished_ + 1, total_), total_, overall,
                Eta(BatchLeft(now, overall)).c_str());
  return buf;
}

void ProgressBar::Draw() {
  std::fprintf(out_, "\r\033[K%s", Line(Clock::now()).c_str());
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace vlcli
