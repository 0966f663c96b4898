/*
 * Draws download progress by rewriting a single terminal line. Update and Waiting share the time
 * of the last draw, which limits how often they write, and Clear wipes the line so that other
 * output can follow. Line builds the text from its arguments alone and reads no clock.
 */
#include "cli/download_bar.h"

#include <algorithm>

#include "cli/progress_bar.h"
#include "support/paths.h"

namespace vlcli {

DownloadBar::DownloadBar(FILE* out, std::string model)
    : out_(out), model_(std::move(model)), start_(Clock::now()), lastDraw_(start_) {}

std::string DownloadBar::Line(const std::string& model, const std::string& file, int fileIndex, int fileCount,
                              uint64_t done, uint64_t total, uint64_t startedAt, std::chrono::milliseconds elapsed) {
  // An unknown total shows as 0%, and the cap at 100 keeps the bar within its 20 cells. For
  // example, 50 of 200 bytes is 25%, so 5 cells are filled and 15 are dashes.
  const int percent = total > 0 ? static_cast<int>(std::min<uint64_t>(100, done * 100 / total)) : 0;
  const int filled = percent / 5;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(20 - filled), '-');
  const double seconds = elapsed.count() / 1000.0;
  // Bytes from an earlier run do not count towards the speed: starting at 60 MB and reaching 80 MB
  // after 10 seconds is 2 MB/s, not 8. In the first 0.2 seconds the rate is left at 0, and the
  // time left stays "--:--".
  const uint64_t fresh = done > startedAt ? done - startedAt : 0;
  const double rate = seconds > 0.2 ? fresh / seconds : 0.0;
  std::string eta = "--:--";
  // The sizes are unsigned, so total - done would wrap to a huge number if done were larger.
  if (rate > 0 && total >= done)
    eta = FormatDuration(std::chrono::seconds(static_cast<long long>((total - done) / rate)));
  char buf[320];
  std::snprintf(buf, sizeof buf, "%s %3d%% [%s] %s / %s  %s/s  ETA %s  (%d/%d %s)", model.c_str(), percent,
                bar.c_str(), vl::FormatFileSize(static_cast<int64_t>(done)).c_str(),
                vl::FormatFileSize(static_cast<int64_t>(total)).c_str(),
                vl::FormatFileSize(static_cast<int64_t>(rate)).c_str(), eta.c_str(), fileIndex, fileCount,
                file.c_str());
  return buf;
}

void DownloadBar::Update(const std::string& file, int fileIndex, int fileCount, uint64_t allDone, uint64_t allTotal) {
  const Clock::time_point now = Clock::now();
  // The clock starts at the first progress, not at construction, so time spent in Waiting does not
  // lower the speed.
  if (!started_) {
    started_ = true;
    start_ = now;
    startBytes_ = allDone;
  }
  // The first draw and the one that reaches the full total skip the limit, so the last state shown
  // is the finished one.
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && allDone < allTotal) return;
  lastDraw_ = now;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  // Returns to the start of the line and erases it, so a shorter text leaves no tail of the longer
  // one. There is no newline, hence the flush.
  std::fprintf(out_, "\r\033[K%s", Line(model_, file, fileIndex, fileCount, allDone, allTotal, startBytes_, elapsed).c_str());
  std::fflush(out_);
  drawn_ = true;
}

void DownloadBar::Waiting() {
  const Clock::time_point now = Clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::seconds(1)) return;
  lastDraw_ = now;
  std::fprintf(out_, "\r\033[K%s: waiting for another download of this model to finish", model_.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void DownloadBar::Clear() {
  // Without a drawn line nothing is written, so output from elsewhere is not erased.
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace vlcli
