#pragma once
// Where each segment of a synthesised text lies in its PCM, and where each
// of its sentences starts, measured from the audio as it was put together:
// the engine speaks a segment in one go, its sentence pauses are the longest
// silences inside it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/speech_file_options.h"
#include "text/subtitle_writer.h"

namespace vl {

struct SpokenSegment {
  std::string text;        // UTF-8, as it was spoken
  int64_t firstFrame = 0;  // where its audio starts in the whole PCM
  int64_t frames = 0;      // its audio's length
  bool heading = false;    // it heads a chapter: a new file starts with it
  // Its sentences and where each starts (frames from firstFrame: a little
  // before the voice does).
  std::vector<std::string> sentences;
  std::vector<int64_t> sentenceStarts;
};

// The silent stretches of interleaved 16-bit PCM fed block by block: a
// frame is quiet while every sample in it stays under about -40 dBFS.
class QuietRuns {
 public:
  QuietRuns(int channels, int sampleRate);
  void Add(const int16_t* samples, size_t count);
  // Runs of at least 40 ms as (first frame, frames); the last one may run
  // to the end.
  std::vector<std::pair<int64_t, int64_t>> Runs() const;
  int64_t frames() const { return samples_ / channels_; }

 private:
  int channels_;
  int64_t minFrames_;
  int64_t samples_ = 0;
  int64_t loudUpTo_ = 0;  // the frame after the last loud one
  std::vector<std::pair<int64_t, int64_t>> runs_;
};

// Fills the segment's sentences and their starts from its audio's quiet
// runs: the first starts where the voice does, each next one after one of
// the longest pauses inside the segment, in order. Where the audio has
// fewer pauses than sentences, the starts follow the characters' shares.
void PlaceSentences(SpokenSegment& segment, const std::vector<std::pair<int64_t, int64_t>>& quiet,
                    int sampleRate);

// One cue per sentence of [fromFrame, toFrame), in seconds from fromFrame;
// each lasts until the next starts, the last until toFrame, so the cues
// cover the speech.
std::vector<SubtitleCue> SpokenCues(const std::vector<SpokenSegment>& segments, int sampleRate, int64_t fromFrame,
                                    int64_t toFrame);

// The subtitle file in the chosen style; "" for none.
std::string SpokenSubtitleText(SpeechSubtitles style, const std::vector<SubtitleCue>& cues);

}  // namespace vl
