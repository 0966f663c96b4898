#pragma once
// Where to cut a long recording for a recognizer that takes limited
// chunks: at pauses, never inside a word while a pause exists. Loudness is
// measured per short frame (RMS in dB); a pause is a stretch of frames well
// below the recording's own speech level, so the threshold follows the
// noise floor of each recording instead of a fixed level.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

struct PauseCutOptions {
  int sampleRate = 16000;
  double frameSeconds = 0.03;
  double maxChunkSeconds = 30.0;  // no chunk is longer than this
  // A cut is looked for in this stretch before the longest allowed end;
  // longer means fewer hard cuts and shorter chunks.
  double searchSeconds = 8.0;
  double minPauseSeconds = 0.09;  // shorter quiet stretches are gaps inside words
};

struct PauseCut {
  int64_t sample = 0;   // the next chunk starts here
  bool atPause = true;  // false: no pause in the search stretch, cut at its quietest frame
};

// Cut points in increasing order, each chunk at most maxChunkSeconds long;
// none for a recording shorter than that. 16-bit mono PCM.
std::vector<PauseCut> ChoosePauseCuts(const int16_t* pcm, size_t samples, const PauseCutOptions& options);

// Frame loudness in dB below full scale (-100 for digital silence).
std::vector<float> FrameLevels(const int16_t* pcm, size_t samples, size_t frameSamples);

}  // namespace vl
