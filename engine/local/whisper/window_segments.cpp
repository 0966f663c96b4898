#include "engine/local/whisper/window_segments.h"

#include <algorithm>

namespace vl {

namespace {

constexpr double kSecondsPerTimestamp = 0.02;
constexpr double kSampleRate = 16000.0;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

class Splitter {
 public:
  Splitter(const BpeVocab& vocab, const WhisperGenerationConfig& g, const std::vector<int>& tokens,
           size_t windowSamples)
      : vocab_(vocab), g_(g), tokens_(tokens), windowSeconds_(static_cast<double>(windowSamples) / kSampleRate) {
    out_.advance = windowSamples;
  }

  bool IsTime(size_t i) const { return tokens_[i] >= g_.timestampBegin; }
  double TimeOf(size_t i) const { return (tokens_[i] - g_.timestampBegin) * kSecondsPerTimestamp; }

  // Tokens [from, to) as one segment: its first and last timestamps give
  // the times, the tokens between the text.
  void Add(size_t from, size_t to, double t0, double t1) {
    std::vector<int> text;
    for (size_t i = from; i < to; ++i)
      if (tokens_[i] < g_.eotToken) text.push_back(tokens_[i]);
    std::string s = Trim(vocab_.Decode(text));
    if (s.empty()) return;
    t1 = std::min(t1, windowSeconds_);
    out_.segments.push_back({std::min(t0, t1), t1, s, std::move(text)});
  }

  void AddSlice(size_t from, size_t to) {
    const double t0 = IsTime(from) ? TimeOf(from) : 0;
    const double t1 = to > from && IsTime(to - 1) ? TimeOf(to - 1) : windowSeconds_;
    Add(from, to, t0, t1);
  }

  WindowSplit Run() {
    const size_t n = tokens_.size();
    const bool closedAtEnd = n >= 2 && IsTime(n - 1) && !IsTime(n - 2);
    std::vector<size_t> cuts;  // a segment ends before each: after a closing timestamp
    for (size_t i = 1; i < n; ++i)
      if (IsTime(i - 1) && IsTime(i)) cuts.push_back(i);
    if (cuts.empty()) return Whole();
    if (closedAtEnd) cuts.push_back(n);
    size_t last = 0;
    for (size_t cut : cuts) {
      AddSlice(last, cut);
      last = cut;
    }
    out_.keptTokens = last;
    if (closedAtEnd) return out_;
    // The text after the last closed segment did not close: read it again
    // in the next window, from the timestamp that closed the one before.
    const size_t s = static_cast<size_t>(TimeOf(last - 1) * kSampleRate + 0.5);
    if (s > 0 && s < out_.advance) out_.advance = s;
    return out_;
  }

  // No pair of timestamps: one segment, to the last timestamp if there is
  // one after the start, else to the window's end.
  WindowSplit Whole() {
    double end = windowSeconds_;
    for (size_t i = tokens_.size(); i-- > 0;) {
      if (!IsTime(i)) continue;
      if (tokens_[i] != g_.timestampBegin) end = TimeOf(i);
      break;
    }
    const double start = !tokens_.empty() && IsTime(0) ? TimeOf(0) : 0;
    Add(0, tokens_.size(), start, end);
    out_.keptTokens = tokens_.size();
    return out_;
  }

 private:
  const BpeVocab& vocab_;
  const WhisperGenerationConfig& g_;
  const std::vector<int>& tokens_;
  double windowSeconds_;
  WindowSplit out_;
};

}  // namespace

WindowSplit SplitWindow(const BpeVocab& vocab, const WhisperGenerationConfig& g, const std::vector<int>& tokens,
                        bool timestamps, size_t windowSamples) {
  Splitter s(vocab, g, tokens, windowSamples);
  return timestamps ? s.Run() : s.Whole();
}

}  // namespace vl
