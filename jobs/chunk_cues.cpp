#include "jobs/chunk_cues.h"

#include <algorithm>

#include "support/paths.h"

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

}  // namespace

void AppendChunkCues(const ChunkText& text, const ChunkSpan& span, int sampleRate, std::vector<SubtitleCue>& cues) {
  if (Blank(text.text) || sampleRate <= 0) return;
  const double start = static_cast<double>(span.firstSample) / sampleRate;
  const double length = static_cast<double>(std::max<int64_t>(0, span.samples)) / sampleRate;
  const bool timed = std::any_of(text.segments.begin(), text.segments.end(),
                                 [](const TimedText& part) { return !Blank(part.text); });
  if (!timed) {
    cues.push_back(SubtitleCue{start, start + length, text.text});
    return;
  }
  for (const TimedText& part : text.segments) {
    if (Blank(part.text)) continue;
    const double from = Inside(part.start, length);
    const double to = std::max(from, Inside(part.end, length));
    cues.push_back(SubtitleCue{start + from, start + to, part.text});
  }
}

std::string SubtitleFileText(FormatCode outputKind, const std::vector<SubtitleCue>& cues) {
  return outputKind == FormatCode::kSrt ? WriteSrt(cues) : WriteVtt(cues);
}

bool IsSubtitleKind(FormatCode outputKind) { return outputKind == FormatCode::kSrt || outputKind == FormatCode::kVtt; }

}  // namespace vl
