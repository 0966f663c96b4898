#pragma once
// What the dispatcher runs: the work behind each command, called on the
// dispatcher's worker thread. The dispatcher owns the queue, the counters,
// the running flag and the completion message; the jobs own the list and
// the per-item messages.
#include <atomic>
#include <string>

#include "model/file_item.h"
#include "model/window_sink.h"

namespace vl {

// Everything a job may read while it runs. The settings are a copy taken
// when the command started, so a change made meanwhile never mixes into it.
class JobContext {
 public:
  JobContext(const ConversionSettings& settings, IWindowSink& sink,
             const std::atomic<bool>& running)
      : settings_(settings), sink_(sink), running_(running) {}

  const ConversionSettings& settings() const { return settings_; }
  IWindowSink& sink() const { return sink_; }
  // A stop was requested (the running flag was cleared): jobs check this
  // between segments, chunks and files.
  bool StopRequested() const { return !running_.load(); }

 private:
  ConversionSettings settings_;
  IWindowSink& sink_;
  const std::atomic<bool>& running_;
};

class ICommandJobs {
 public:
  virtual ~ICommandJobs() = default;
  // Probes every item still unprobed (files added meanwhile included); one
  // OnProbeDone per file. Counts probed and failed files.
  virtual CommandOutcome ProbeAll(const JobContext& ctx) = 0;
  // Converts every list item; one OnItemDone per item.
  virtual CommandOutcome ConvertList(const JobContext& ctx) = 0;
  // Makes the try-listen WAV of one row.
  virtual CommandOutcome PreviewItem(int row, const JobContext& ctx) = 0;
  // Converts (or previews) the typed text; *writtenPath receives the file
  // written, or stays empty when nothing was.
  virtual CommandOutcome ConvertText(const JobContext& ctx, std::string* writtenPath) = 0;
  // Empties the list and its intermediate files.
  virtual void ClearList() = 0;
};

}  // namespace vl
