/*
 * Places each recognised chunk on the recording's time line and renders the gathered result as a
 * subtitle or transcript file. AppendChunkTimes turns chunk-relative times into recording times,
 * settles the words first and cuts cues from them afterwards. The transcript carries wordsEnd from
 * one chunk to the next, so chunks have to be appended in recording order.
 */
#include "jobs/chunk_cues.h"

#include <algorithm>

#include "jobs/transcript_json.h"
#include "support/paths.h"
#include "text/timed_formats.h"

namespace vl {
namespace {

bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A part's time is trusted only inside its chunk: a timestamp past the end
// (Whisper pads its window) would push every later cue off the audio.
double Inside(double seconds, double length) {
  if (!(seconds > 0)) return 0;  // negative and NaN
  return std::min(seconds, length);
}

// The part's words inside the part and after every word before them; the
// part then spans its words.
void PlaceWords(TimedText& part, double chunkStart, double length, double& wordsEnd) {
  for (TimedWord& w : part.words) {
    // The clamp works on chunk-relative times, the sum on recording times. With a chunk at 30 s
    // and a part from 32 to 35, a word at 1.5 to 2.5 becomes 32 to 32.5; a following word at 2.2
    // to 2.4 then starts at wordsEnd and collapses to 32.5 to 32.5.
    const double start = chunkStart + std::clamp(Inside(w.start, length), part.start - chunkStart, part.end - chunkStart);
    const double end = chunkStart + std::clamp(Inside(w.end, length), start - chunkStart, part.end - chunkStart);
    w.start = std::max(start, wordsEnd);
    w.end = std::max(end, w.start);
    wordsEnd = w.end;
  }
  // Blank words are dropped only after placing, so their time still moves wordsEnd on.
  part.words.erase(std::remove_if(part.words.begin(), part.words.end(), [](const TimedWord& w) { return Blank(w.text); }),
                   part.words.end());
  if (part.words.empty()) return;
  part.start = std::min(part.start, part.words.front().start);
  // wordsEnd can push a word past its part: if the part ends at 35 and wordsEnd is 36, the word
  // sits at 36 and the part's end follows it.
  part.end = std::max(part.end, part.words.back().end);
}

void AddCues(const TimedText& part, const CueLimits& limits, std::vector<SubtitleCue>& cues) {
  if (part.words.empty()) {
    cues.push_back(SubtitleCue{part.start, part.end, part.text});
    return;
  }
  for (SubtitleCue& c : CuesFromWords(part.words, limits)) cues.push_back(std::move(c));
}

}  // namespace

void AppendChunkTimes(const ChunkText& text, const ChunkSpan& span, int sampleRate, const CueLimits& limits,
                      TimedTranscript& transcript) {
  // Returning before the language is taken keeps a blank chunk from naming it; the rate check
  // guards the divisions below.
  if (Blank(text.text) || sampleRate <= 0) return;
  if (transcript.language.empty()) transcript.language = text.language;
  const double start = static_cast<double>(span.firstSample) / sampleRate;
  const double length = static_cast<double>(std::max<int64_t>(0, span.samples)) / sampleRate;
  // Segments that are all blank count as no times, so the chunk's text still gets one cue.
  const bool timed = std::any_of(text.segments.begin(), text.segments.end(),
                                 [](const TimedText& part) { return !Blank(part.text); });
  if (!timed) {
    TimedText whole{start, start + length, text.text, {}};
    transcript.cues.push_back(SubtitleCue{whole.start, whole.end, whole.text});
    transcript.parts.push_back(std::move(whole));
    return;
  }
  for (const TimedText& spoken : text.segments) {
    if (Blank(spoken.text)) continue;
    TimedText part = spoken;
    part.start = start + Inside(spoken.start, length);
    // A reversed segment, say 5 to 3, becomes an empty one at 5, which also keeps the clamp bounds
    // in PlaceWords ordered.
    part.end = std::max(part.start, start + Inside(spoken.end, length));
    PlaceWords(part, start, length, transcript.wordsEnd);
    AddCues(part, limits, transcript.cues);
    transcript.parts.push_back(std::move(part));
  }
}

void AppendChunkCues(const ChunkText& text, const ChunkSpan& span, int sampleRate, std::vector<SubtitleCue>& cues) {
  TimedTranscript t;
  AppendChunkTimes(text, span, sampleRate, CueLimits(), t);
  for (SubtitleCue& c : t.cues) cues.push_back(std::move(c));
}

std::string SubtitleFileText(FormatCode outputKind, const std::vector<SubtitleCue>& cues) {
  return outputKind == FormatCode::kSrt ? WriteSrt(cues) : WriteVtt(cues);
}

std::string TimedFileText(FormatCode outputKind, const TimedTranscript& transcript) {
  switch (outputKind) {
    case FormatCode::kJson:
      return WriteTranscriptJson(transcript.language, transcript.parts);
    case FormatCode::kTsv:
      return WriteTsv(transcript.cues);
    case FormatCode::kLrc:
      return WriteLrc(transcript.cues);
    default:
      return SubtitleFileText(outputKind, transcript.cues);
  }
}

bool IsSubtitleKind(FormatCode outputKind) { return IsTimedFormat(outputKind); }

}  // namespace vl
