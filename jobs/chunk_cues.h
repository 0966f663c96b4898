#pragma once
// Subtitle cues from recognised chunks. A recognizer that knows the times
// of its text's parts (Whisper) gives one cue per part, placed by where its
// chunk starts in the recording; one that does not (the cloud service,
// pocketsphinx) gives one cue spanning its chunk.
#include <string>
#include <vector>

#include "jobs/ordered_recognition.h"
#include "model/chunk_recognizer.h"
#include "model/codes.h"
#include "text/subtitle_writer.h"

namespace vl {

// Appends the chunk's cues; a chunk without text adds none. Times are
// seconds from the recording's start at `sampleRate`; the parts' times are
// kept inside their chunk.
void AppendChunkCues(const ChunkText& text, const ChunkSpan& span, int sampleRate, std::vector<SubtitleCue>& cues);

// The whole file for the output kind: SubRip for FormatCode::kSrt, else WebVTT.
std::string SubtitleFileText(FormatCode outputKind, const std::vector<SubtitleCue>& cues);

bool IsSubtitleKind(FormatCode outputKind);

}  // namespace vl
