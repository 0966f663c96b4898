/*
 * Finds when each word of a decoded window was spoken. AlignWords feeds the prompt, text and end
 * token through the decoder again, gathering a cross-attention row per head for each step and a
 * probability per text token. AlignmentMatrix merges the heads into one token-by-frame matrix,
 * whose negation the time warp turns into a first frame per token. Words take their times from
 * those frames, and DrawInToSound trims them by the audio's level. The indices must stay in step:
 * text token i is predicted by row from + i.
 */
#include "engine/local/whisper/word_alignment.h"

#include <algorithm>
#include <cmath>

#include "engine/local/whisper/time_warp.h"
#include "engine/local/whisper/word_split.h"

namespace vl {
namespace {

constexpr double kSecondsPerFrame = 0.02;  // one encoder position
// 320 samples at 16 kHz last the same 20 ms as kSecondsPerFrame; samples become frames by one and
// frames become seconds by the other, so they must change together.
constexpr int kSamplesPerFrame = 320;
constexpr int kMedianWidth = 7;

// The heads the model names (those it has), else the upper half of the
// decoder's layers, every head: they follow the audio best when nobody
// measured which do.
std::vector<std::pair<int, int>> HeadsOf(const WhisperConfig& c) {
  std::vector<std::pair<int, int>> heads;
  for (const auto& [layer, head] : c.generation.alignmentHeads) {
    if (layer >= 0 && layer < c.net.decoderLayers && head >= 0 && head < c.net.decoderHeads)
      heads.emplace_back(layer, head);
  }
  if (!heads.empty()) return heads;
  // With 5 layers this starts at layer 2 and takes three of them. A list whose heads are all out
  // of range ends here too, like an empty one.
  for (int l = c.net.decoderLayers / 2; l < c.net.decoderLayers; ++l)
    for (int h = 0; h < c.net.decoderHeads; ++h) heads.emplace_back(l, h);
  return heads;
}

// The probability of `token` among the text tokens (those below `eot`).
double TextProbability(const float* logits, int eot, int token) {
  // Subtracting the largest logit makes the largest exponent 0, so exp cannot overflow; the shift
  // cancels out in the quotient.
  const float top = *std::max_element(logits, logits + eot);
  double sum = 0;
  for (int i = 0; i < eot; ++i) sum += std::exp(static_cast<double>(logits[i] - top));
  return std::exp(static_cast<double>(logits[token] - top)) / sum;
}

// weights [heads][rows x frames]: each head's column normalised over the
// rows (mean 0, deviation 1), then median-filtered along time; the mean
// over heads of rows [from, from + count) comes back.
std::vector<float> AlignmentMatrix(std::vector<std::vector<float>>& weights, int rows, int frames, int from,
                                   int count) {
  std::vector<float> matrix(static_cast<size_t>(count) * static_cast<size_t>(frames), 0.0f);
  const size_t f = static_cast<size_t>(frames);
  for (std::vector<float>& w : weights) {
    // Normalising per frame shows which token stands out there: 0.1, 0.1, 0.4 has mean 0.2 and
    // deviation 0.141, giving -0.71, -0.71, 1.41.
    for (size_t c = 0; c < f; ++c) {
      double sum = 0, squares = 0;
      for (int r = 0; r < rows; ++r) sum += w[static_cast<size_t>(r) * f + c];
      const double mean = sum / rows;
      for (int r = 0; r < rows; ++r) squares += std::pow(w[static_cast<size_t>(r) * f + c] - mean, 2);
      const double deviation = std::sqrt(squares / rows);
      for (int r = 0; r < rows; ++r) {
        float& x = w[static_cast<size_t>(r) * f + c];
        // A column of equal values, such as the zeros of a row set never filled, has no deviation
        // to divide by and becomes 0.
        x = deviation > 0 ? static_cast<float>((x - mean) / deviation) : 0.0f;
      }
    }
    MedianFilterRows(w, rows, frames, kMedianWidth);
    for (size_t i = 0; i < matrix.size(); ++i) matrix[i] += w[static_cast<size_t>(from) * f + i];
  }
  for (float& x : matrix) x /= static_cast<float>(weights.size());
  return matrix;
}

// Which 20 ms frames hold sound: a level above 2 % (-34 dB) of the
// loudest frame's.
std::vector<bool> SoundingFrames(const float* pcm, size_t samples) {
  const size_t frames = samples / kSamplesPerFrame;
  std::vector<double> level(frames, 0.0);
  double loudest = 0;
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(kSamplesPerFrame); ++i) {
      const double x = pcm[f * kSamplesPerFrame + i];
      sum += x * x;
    }
    level[f] = std::sqrt(sum / kSamplesPerFrame);
    loudest = std::max(loudest, level[f]);
  }
  std::vector<bool> sounding(frames, false);
  // The limit follows the loudest frame, so quiet recordings are judged alike: a loudest level of
  // 0.5 sets it at 0.01. In pure silence it is 0 and, the comparison being strict, no frame counts
  // as sounding.
  for (size_t f = 0; f < frames; ++f) sounding[f] = level[f] > 0.02 * loudest;
  return sounding;
}

// The word's ends moved in past silent frames; a word with no sound in its
// span keeps its times.
void DrawInToSound(WhisperWord& w, const std::vector<bool>& sounding) {
  const long frames = static_cast<long>(sounding.size());
  // Frames [a, b) are kept inside the audio with a <= b. A word from 0.10 to 0.30 s covers frames
  // 5 to 14; if only 8 to 12 sound, it becomes 0.16 to 0.26 s.
  long a = std::clamp(std::lround(w.t0 / kSecondsPerFrame), 0L, frames);
  long b = std::clamp(std::lround(w.t1 / kSecondsPerFrame), a, frames);
  while (a < b && !sounding[static_cast<size_t>(a)]) ++a;
  while (b > a && !sounding[static_cast<size_t>(b - 1)]) --b;
  if (a == b) return;
  w.t0 = static_cast<double>(a) * kSecondsPerFrame;
  w.t1 = static_cast<double>(b) * kSecondsPerFrame;
}

}  // namespace

std::vector<std::vector<WhisperWord>> AlignWords(WhisperDecoder& decoder, const WhisperModel& model,
                                                 int languageToken, const std::vector<std::vector<int>>& segments,
                                                 const float* pcm, size_t windowSamples) {
  std::vector<std::vector<WhisperWord>> out(segments.size());
  const WhisperConfig& c = model.config();
  const WhisperGenerationConfig& g = c.generation;
  std::vector<int> sequence = {g.startToken};
  if (languageToken >= 0) sequence.push_back(languageToken);
  if (g.transcribeToken >= 0) sequence.push_back(g.transcribeToken);
  const int from = static_cast<int>(sequence.size());  // the <|notimestamps|> row
  sequence.push_back(g.noTimestampsToken);
  std::vector<int> text;
  for (const std::vector<int>& s : segments)
    for (int t : s) text.push_back(t);
  // Five is the most that surrounds the text: start, language, transcribe, no-timestamps and end
  // token. The decoder has not been touched yet at this return.
  if (text.empty() || text.size() + 5 > static_cast<size_t>(c.net.targetPositions)) return out;
  sequence.insert(sequence.end(), text.begin(), text.end());
  sequence.push_back(g.eotToken);

  // A 5 s window of 80,000 samples gives 250 frames. At least one is kept, so the matrix has a
  // column even for a tiny window.
  const int frames = std::clamp(static_cast<int>(windowSamples / kSamplesPerFrame), 1, c.net.sourcePositions);
  const int rows = static_cast<int>(sequence.size());
  const std::vector<std::pair<int, int>> heads = HeadsOf(c);
  decoder.KeepCrossAttention(heads);
  std::vector<std::vector<float>> weights(heads.size(), std::vector<float>(static_cast<size_t>(rows) * frames));
  std::vector<double> probability(text.size(), 0.0);
  decoder.Restart();
  for (int r = 0; r < rows; ++r) {
    // A step's logits predict the token after the one fed, so row from, which feeds the
    // no-timestamps token, scores text[0]. The prompt rows before it and the last two rows score
    // nothing.
    const int predicts = r - from;  // the text token this position scores
    const bool scored = predicts >= 0 && predicts < static_cast<int>(text.size());
    const float* logits = nullptr;
    if (!decoder.Step(sequence[static_cast<size_t>(r)], scored, &logits)) break;
    if (scored && logits) probability[static_cast<size_t>(predicts)] = TextProbability(logits, g.eotToken, text[static_cast<size_t>(predicts)]);
    const std::vector<float>& kept = decoder.crossAttention();
    // The kept attention lies head after head, sourcePositions values each; when it is shorter
    // than that, the row stays zero instead of being read past its end.
    for (size_t h = 0; h < heads.size() && kept.size() >= heads.size() * static_cast<size_t>(c.net.sourcePositions); ++h) {
      // Only the frames that hold audio, their weights summing to one again.
      const float* src = kept.data() + h * static_cast<size_t>(c.net.sourcePositions);
      double sum = 0;
      for (int f = 0; f < frames; ++f) sum += src[f];
      float* dst = weights[h].data() + static_cast<size_t>(r) * frames;
      for (int f = 0; f < frames; ++f) dst[f] = sum > 0 ? static_cast<float>(src[f] / sum) : 0.0f;
    }
  }
  decoder.KeepCrossAttention({});

  const int count = static_cast<int>(text.size()) + 1;  // each text token's row, and the end's
  std::vector<float> cost = AlignmentMatrix(weights, rows, frames, from, count);
  // The time warp looks for the cheapest path, so strong attention has to become low cost.
  for (float& x : cost) x = -x;
  const std::vector<int> firstFrame = FirstColumnOfRows(TimeWarp(cost, count, frames), count);

  const std::vector<bool> sounding = SoundingFrames(pcm, windowSamples);
  const bool bySpaces = !WrittenWithoutSpaces(model.LanguageOf(languageToken));
  size_t offset = 0;
  for (size_t s = 0; s < segments.size(); ++s) {
    for (const TokenWord& w : SplitIntoWords(model.vocab(), segments[s], bySpaces)) {
      // SplitIntoWords counts tokens within its segment; offset turns that into an index into the
      // whole text. For the last word b equals text.size(), which is why firstFrame has the extra
      // end row.
      const size_t a = offset + w.first, b = offset + w.end;
      WhisperWord word;
      word.text = w.text;
      word.t0 = firstFrame[a] * kSecondsPerFrame;
      word.t1 = std::max(word.t0, firstFrame[b] * kSecondsPerFrame);
      double sum = 0;
      for (size_t i = a; i < b; ++i) sum += probability[i];
      word.probability = b > a ? sum / static_cast<double>(b - a) : 0.0;
      DrawInToSound(word, sounding);
      out[s].push_back(std::move(word));
    }
    offset += segments[s].size();
  }
  return out;
}

}  // namespace vl
