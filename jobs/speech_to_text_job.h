#pragma once
// Speech to text: a recording decoded, brought to 16000 Hz mono 16-bit PCM,
// cut into chunks, each chunk recognised, the texts written in chunk order
// into a UTF-8 text file, which becomes the Txt output or is turned into a
// Doc/Docx document by the helper; for Srt/Vtt the chunks' cues are written
// as the output instead. Decoding reports 0-50 percent of the row,
// recognition 50-100.
#include <string>

#include "audio/audio_converter.h"
#include "jobs/command_jobs.h"
#include "model/file_item.h"
#include "jobs/job_environment.h"

namespace vl {

class SpeechToTextJob {
 public:
  SpeechToTextJob(const JobEnvironment& env, const AudioConverter& converter, IProgressHandler& progress);

  // The list item into its reserved output (item.outputPath). A failed item
  // keeps the text recognised before the failure, reported as partial; an
  // output that would hold nothing is deleted.
  ItemOutcome Convert(FileItem item, FormatCode outputKind, const JobContext& ctx);

 private:
  // Decodes and reduces the recording to recognition PCM (item.pcmPath).
  bool PrepareRecognition(FileItem& item, std::string* error);
  // textPath holds the recognised text; sourcePath what the output is made
  // from (the text, or the subtitles written from it).
  ItemOutcome WriteOutput(const FileItem& item, FormatCode outputKind, const std::string& textPath,
                          const std::string& sourcePath, bool complete, const std::string& failure);

  const JobEnvironment& env_;
  const AudioConverter& converter_;
  IProgressHandler& progress_;
};

// Joins a chunk's text to the text so far. Chinese text runs on without a
// separator; a word cut by a chunk boundary in Latin script would merge
// with its neighbour, so a blank goes between two letters or digits.
void AppendChunkText(std::string& sofar, const std::string& next);

}  // namespace vl
