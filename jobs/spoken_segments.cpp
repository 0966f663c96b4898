/*
 * Finds where each sentence of a synthesised segment begins by matching the sentences to the
 * silences in its audio, and turns those places into subtitle cues. QuietRuns takes the samples in
 * blocks and gathers the silent stretches; PlaceSentences uses them to fill a segment's sentences
 * and starts, going by text length where pauses are too few. SpokenCues walks those two lists, so
 * a segment must be placed before it yields cues. Starts count from the segment's own first frame
 * until SpokenCues shifts them and divides by the sample rate.
 */
#include "jobs/spoken_segments.h"

#include <algorithm>
#include <cstdlib>

#include "text/sentence_split.h"

namespace vl {
namespace {

constexpr int kQuietLevel = 328;        // 1 % of full scale, -40 dBFS
constexpr double kMinQuietSeconds = 0.04;
constexpr double kLeadSeconds = 0.05;   // shown just before the voice starts

bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// UTF-8 continuation bytes (10xxxxxx) are skipped, so a three-byte Chinese character weighs the
// same as a Latin letter.
size_t Chars(const std::string& s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The sentences with text; blank pieces join the sentence before them.
std::vector<std::string> SpokenSentences(const std::string& text) {
  std::vector<std::string> out;
  for (std::string& piece : SplitSentences(text)) {
    if (Blank(piece) && !out.empty()) out.back() += piece;
    else if (!Blank(piece)) out.push_back(std::move(piece));
  }
  return out;
}

// Starts by the characters' shares of the segment, the first at `first`.
std::vector<int64_t> ByShares(const std::vector<std::string>& sentences, int64_t first, int64_t frames) {
  size_t total = 0;
  for (const std::string& s : sentences) total += Chars(s);
  std::vector<int64_t> starts;
  size_t before = 0;
  for (const std::string& s : sentences) {
    // With sentences of 10 and 30 characters, first 4000 and frames 44000, the second starts at
    // 4000 + 0.25 * 40000 = 14000.
    const double share = total == 0 ? 0 : static_cast<double>(before) / static_cast<double>(total);
    starts.push_back(first + static_cast<int64_t>(share * static_cast<double>(frames - first)));
    before += Chars(s);
  }
  return starts;
}

}  // namespace

QuietRuns::QuietRuns(int channels, int sampleRate)
    : channels_(channels < 1 ? 1 : channels),
      minFrames_(static_cast<int64_t>(kMinQuietSeconds * (sampleRate > 0 ? sampleRate : 16000))) {}

void QuietRuns::Add(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i, ++samples_) {
    if (std::abs(static_cast<int>(samples[i])) < kQuietLevel) continue;
    const int64_t frame = samples_ / channels_;
    // samples_ and loudUpTo_ outlive the call, so a silence may span blocks. A second loud sample
    // in one frame gives -1 here and adds no run.
    if (frame - loudUpTo_ >= minFrames_) runs_.emplace_back(loudUpTo_, frame - loudUpTo_);
    loudUpTo_ = frame + 1;
  }
}

std::vector<std::pair<int64_t, int64_t>> QuietRuns::Runs() const {
  std::vector<std::pair<int64_t, int64_t>> runs = runs_;
  if (frames() - loudUpTo_ >= minFrames_) runs.emplace_back(loudUpTo_, frames() - loudUpTo_);
  return runs;
}

void PlaceSentences(SpokenSegment& segment, const std::vector<std::pair<int64_t, int64_t>>& quiet, int sampleRate) {
  segment.sentences = SpokenSentences(segment.text);
  segment.sentenceStarts.clear();
  if (segment.sentences.empty()) return;
  const int64_t lead = static_cast<int64_t>(kLeadSeconds * sampleRate);
  // The voice starts after the opening silence (none when it is all silence).
  int64_t first = 0;
  std::vector<std::pair<int64_t, int64_t>> inside;
  for (const auto& run : quiet) {
    const bool opening = run.first == 0, closing = run.first + run.second >= segment.frames;
    // At 16 kHz lead is 800 frames, so an opening silence of 4800 puts the first start at 4000.
    if (opening && !closing) first = std::max<int64_t>(0, run.second - lead);
    if (!opening && !closing) inside.push_back(run);
  }
  const size_t pauses = segment.sentences.size() - 1;
  if (inside.size() < pauses) {
    segment.sentenceStarts = ByShares(segment.sentences, first, segment.frames);
    return;
  }
  // Keeps the longest pauses, the earlier one on a tie; the second sort restores time order, so
  // that pauses and sentences pair up.
  std::stable_sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  inside.resize(pauses);
  std::sort(inside.begin(), inside.end());
  segment.sentenceStarts.push_back(first);
  // A pause shorter than lead, say 640 frames against 800, would put the start back in the speech
  // before it; max holds it at the pause's beginning.
  for (const auto& run : inside) segment.sentenceStarts.push_back(std::max(run.first, run.first + run.second - lead));
}

std::vector<SubtitleCue> SpokenCues(const std::vector<SpokenSegment>& segments, int sampleRate, int64_t fromFrame,
                                    int64_t toFrame) {
  std::vector<SubtitleCue> cues;
  if (sampleRate <= 0 || toFrame <= fromFrame) return cues;
  for (const SpokenSegment& s : segments) {
    // A segment belongs to the range that holds its first frame, so adjoining ranges never repeat
    // its cues.
    if (s.firstFrame < fromFrame || s.firstFrame >= toFrame) continue;
    for (size_t i = 0; i < s.sentences.size() && i < s.sentenceStarts.size(); ++i) {
      const double start = static_cast<double>(s.firstFrame + s.sentenceStarts[i] - fromFrame) / sampleRate;
      if (!cues.empty()) cues.back().end = start;
      cues.push_back(SubtitleCue{start, start, s.sentences[i]});
    }
  }
  if (!cues.empty()) cues.back().end = static_cast<double>(toFrame - fromFrame) / sampleRate;
  return cues;
}

std::string SpokenSubtitleText(SpeechSubtitles style, const std::vector<SubtitleCue>& cues) {
  switch (style) {
    case SpeechSubtitles::kSrt: return WriteSrt(cues);
    case SpeechSubtitles::kLrc: return WriteLrc(cues);
    case SpeechSubtitles::kVtt: return WriteVtt(cues);
    case SpeechSubtitles::kNone: break;
  }
  return "";
}

}  // namespace vl
