#pragma once
// Subtitle cues and timed transcripts from recognised chunks. A recognizer
// that knows the times of its text's parts (Whisper) gives one cue per
// part, placed by where its chunk starts in the recording, or, where it
// knows each word's time, cues cut from the words to a reader's limits;
// one that knows no times (the cloud service) gives one cue spanning its
// chunk.
#include <string>
#include <vector>

#include "jobs/ordered_recognition.h"
#include "jobs/word_cues.h"
#include "model/chunk_recognizer.h"
#include "model/codes.h"
#include "text/subtitle_writer.h"

namespace vl {

// What a timed output is written from, gathered chunk by chunk in order.
struct TimedTranscript {
  std::string language;          // the first chunk's that names one
  std::vector<TimedText> parts;  // seconds from the recording's start
  std::vector<SubtitleCue> cues;
  double wordsEnd = 0;           // where the last word placed so far ends
};

// Adds the chunk's parts and cues; a chunk without text adds none. Times
// are seconds from the recording's start at `sampleRate`; the parts' and
// words' times are kept inside their chunk, and words in order and inside
// their part.
void AppendChunkTimes(const ChunkText& text, const ChunkSpan& span, int sampleRate, const CueLimits& limits,
                      TimedTranscript& transcript);

// The same, for the cues alone, with the default limits.
void AppendChunkCues(const ChunkText& text, const ChunkSpan& span, int sampleRate, std::vector<SubtitleCue>& cues);

// The whole file for the output kind: SubRip for FormatCode::kSrt, else WebVTT.
std::string SubtitleFileText(FormatCode outputKind, const std::vector<SubtitleCue>& cues);
// The whole file for any timed kind (srt, vtt, json, tsv, lrc).
std::string TimedFileText(FormatCode outputKind, const TimedTranscript& transcript);

// Outputs written from the recognised times: subtitles and timed transcripts.
bool IsSubtitleKind(FormatCode outputKind);

}  // namespace vl
