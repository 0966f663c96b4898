#pragma once
// The work behind the dispatcher's commands: probing the list's files, the
// list conversion, the item preview and the typed text.
#include <mutex>
#include <string>

#include "audio/audio_converter.h"
#include "jobs/command_jobs.h"
#include "jobs/job_environment.h"
#include "jobs/progress_forwarder.h"
#include "jobs/speech_to_text_job.h"
#include "jobs/text_to_speech_job.h"
#include "model/part_files.h"

namespace vl {

class ConversionJobs : public ICommandJobs {
 public:
  // env.list must be set and outlive the jobs.
  explicit ConversionJobs(const JobEnvironment& env);

  CommandOutcome ProbeAll(const JobContext& ctx) override;
  // One OnItemDone per item converted, with its outcome; a stop ends the
  // list after the item in progress, which is reported failed.
  CommandOutcome ConvertList(const JobContext& ctx) override;
  // OnItemDone for the row only when the preview failed.
  CommandOutcome PreviewItem(int row, const JobContext& ctx) override;
  // Reported as OnItemDone with row -1 (no list row holds typed text).
  CommandOutcome ConvertText(const JobContext& ctx, std::string* writtenPath) override;
  void ClearList() override;

 private:
  // Where an item's output is made and what it will be called.
  struct Output {
    std::string part;   // the hidden part file the job writes (item.outputPath)
    std::string final;  // the name it takes when whole, or its next variant
  };
  // Names the item's output and makes its part file; false with the reason.
  bool ReserveOutput(FileItem& item, FormatCode kind, Output* output, std::string* error);
  // Counts and reports one item. A finished output (or one holding part of
  // the work) takes its final name; any other part file goes.
  void Report(int row, const FileItem& item, const Output& output, ItemOutcome outcome, const JobContext& ctx,
              CommandOutcome& total);

  PartFiles ownParts_{"", "vl"};
  JobEnvironment env_;
  AudioConverter converter_;
  ProgressForwarder forwarder_;
  TextToSpeechJob tts_;
  SpeechToTextJob stt_;
  std::mutex countMutex_;
};

}  // namespace vl
