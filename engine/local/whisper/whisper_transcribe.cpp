#include "engine/local/whisper/whisper_transcribe.h"

#include <cblas.h>
#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/local/whisper/timestamp_rules.h"
#include "engine/local/whisper/whisper_encoder.h"

namespace vl {

namespace {

constexpr double kSecondsPerTimestamp = 0.02;
// A remainder shorter than this holds no word worth a window of its own.
constexpr size_t kMinWindowSamples = 1600;

// Below -60 dBFS throughout, a window holds no speech to recognise.
constexpr float kSilentPeak = 0.001f;

float Peak(const float* x, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

struct WindowResult {
  std::vector<WhisperSegment> segments;  // times relative to the window
  size_t advance = 0;                    // samples to move on
};

// Splits one window's tokens into segments at timestamp pairs and decides
// where the next window starts.
WindowResult SplitWindow(const WhisperModel& m, const std::vector<int>& sampled, bool finished, bool timestamps,
                         size_t windowSamples) {
  const WhisperGenerationConfig& g = m.config().generation;
  const double windowSeconds = static_cast<double>(windowSamples) / 16000.0;
  WindowResult r;
  r.advance = windowSamples;
  auto add = [&](double t0, double t1, const std::vector<int>& tokens) {
    std::string text = Trim(m.vocab().Decode(tokens));
    if (text.empty()) return;
    t1 = std::min(t1, windowSeconds);
    r.segments.push_back({std::min(t0, t1), t1, text, tokens, {}});
  };
  if (!timestamps) {
    add(0, windowSeconds, sampled);
    return r;
  }
  double open = -1, lastClosed = -1;
  std::vector<int> text;
  for (int t : sampled) {
    if (t >= g.timestampBegin) {
      double at = (t - g.timestampBegin) * kSecondsPerTimestamp;
      if (open < 0) {
        open = at;
        text.clear();
      } else {
        add(open, at, text);
        lastClosed = at;
        open = -1;
      }
    } else if (t < g.eotToken) {
      text.push_back(t);
    }
  }
  if (open < 0 && finished) return r;  // every segment closed
  auto seekTo = [&](double seconds) {
    size_t s = static_cast<size_t>(seconds * 16000.0 + 0.5);
    if (s > 0 && s < windowSamples) r.advance = s;
  };
  if (open >= 0 && text.empty()) {
    // An opening timestamp alone: the next segment starts there but did not
    // fit; the next window begins at it.
    seekTo(open);
  } else if (open >= 0 && finished) {
    add(open, windowSeconds, text);  // text ran to the window's end
  } else if (!finished && lastClosed > 0) {
    // Cut off mid-segment: drop the partial one and read it again.
    seekTo(lastClosed);
  } else if (open >= 0) {
    add(open, windowSeconds, text);
  }
  return r;
}

}  // namespace

void SetWhisperThreads(int threads) {
  threads = std::max(1, threads);
  openblas_set_num_threads(threads);
  omp_set_num_threads(threads);
}

namespace {

// The file the program's matrix products actually bind to: another BLAS
// loaded earlier (pocketsphinx brings the system's libblas.so.3) could
// take the symbol.
std::string SgemmLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&cblas_sgemm), &info) == 0 || !info.dli_fname) return "?";
  return info.dli_fname;
}

}  // namespace

std::string WhisperBlasDescription() {
  std::string s = openblas_get_config();
  return s + (openblas_get_parallel() == 2 ? " (OpenMP)" : " (not OpenMP)") + ", sgemm from " + SgemmLibrary();
}

bool WhisperBlasIsOpenMpOpenBlas() {
  return openblas_get_parallel() == 2 && SgemmLibrary().find("openblas-openmp") != std::string::npos;
}

WhisperState::WhisperState(std::shared_ptr<const WhisperModel> model)
    : model_(std::move(model)), decoder_(model_->weights(), model_->config().net) {}

std::vector<float> WhisperState::LogMel(const float* pcm, size_t count) const {
  return model_->frontEnd().Compute(pcm, count);
}

std::vector<float> WhisperState::Encode(const std::vector<float>& mel) const {
  return RunWhisperEncoder(model_->weights(), model_->config().net, mel);
}

WhisperDecoder& WhisperState::DecoderFor(const std::vector<float>& encoded) {
  decoder_.SetAudio(encoded.data());
  return decoder_;
}

int WhisperState::NoSpeechToken() const {
  int t = model_->vocab().Find("<|nocaptions|>");
  return t >= 0 ? t : model_->vocab().Find("<|nospeech|>");
}

int WhisperState::DetectLanguage(const std::vector<std::string>& among) {
  const float* logits = nullptr;
  decoder_.Restart();
  if (!decoder_.Step(model_->config().generation.startToken, true, &logits) || !logits) return -1;
  int best = -1;
  float bestScore = -std::numeric_limits<float>::infinity();
  auto consider = [&](int token) {
    if (token >= 0 && logits[token] > bestScore) {
      best = token;
      bestScore = logits[token];
    }
  };
  if (among.empty()) {
    for (const auto& [code, token] : model_->config().generation.languages) consider(token);
  } else {
    for (const std::string& code : among) consider(model_->LanguageToken(code));
  }
  return best;
}

struct WhisperState::WindowTokens {
  std::vector<int> sampled;  // after the prompt, without the end token
  bool finished = false;     // ended with the end token
  double noSpeech = 0;       // probability of <|nocaptions|> at the start
  double sumLogProb = 0;     // of the chosen tokens, the end token excluded
  double MeanLogProb() const { return sumLogProb / static_cast<double>(sampled.size() + 1); }
};

namespace {

// log softmax(scores)[token]
double LogProb(const std::vector<float>& scores, int token) {
  const float top = *std::max_element(scores.begin(), scores.end());
  double sum = 0;
  for (float v : scores) sum += std::exp(static_cast<double>(v - top));
  return static_cast<double>(scores[static_cast<size_t>(token)] - top) - std::log(sum);
}

}  // namespace

bool WhisperState::DecodeWindow(const WhisperParams& params, int languageToken, WindowTokens* out,
                                std::string* reason) {
  const WhisperGenerationConfig& g = model_->config().generation;
  const int vocab = model_->config().net.vocabSize;
  std::vector<int> prompt;
  if (!params.prompt.empty() && g.previousToken >= 0) {
    // The prompt's last tokens, at most half the context, as the model was
    // trained with.
    std::vector<int> text = model_->vocab().EncodeGreedy(" " + params.prompt);
    const size_t keep = static_cast<size_t>(model_->config().net.targetPositions / 2 - 1);
    if (text.size() > keep) text.erase(text.begin(), text.end() - static_cast<long>(keep));
    if (!text.empty()) {
      prompt.push_back(g.previousToken);
      prompt.insert(prompt.end(), text.begin(), text.end());
    }
  }
  prompt.push_back(g.startToken);
  if (languageToken >= 0) prompt.push_back(languageToken);
  if (g.transcribeToken >= 0) prompt.push_back(g.transcribeToken);
  if (!params.timestamps) prompt.push_back(g.noTimestampsToken);
  decoder_.Restart();
  const float* logits = nullptr;
  std::vector<float> scores(static_cast<size_t>(vocab));
  *out = WindowTokens();
  const int noSpeechToken = NoSpeechToken();
  for (size_t i = 0; i < prompt.size(); ++i) {
    // The scores after <|startoftranscript|> tell whether anyone speaks.
    bool atStart = prompt[i] == g.startToken && noSpeechToken >= 0;
    decoder_.Step(prompt[i], atStart || i + 1 == prompt.size(), &logits);
    if (atStart && logits) {
      std::copy(logits, logits + vocab, scores.begin());
      out->noSpeech = std::exp(LogProb(scores, noSpeechToken));
    }
  }
  std::vector<int>* sampled = &out->sampled;
  const int limit = std::min(params.maxTokensPerWindow, g.maxLength - static_cast<int>(prompt.size()));
  while (logits && static_cast<int>(sampled->size()) < limit) {
    if (params.stop && params.stop->load()) {
      *reason = "stopped";
      return false;
    }
    std::copy(logits, logits + vocab, scores.begin());
    ApplyDecodingRules(g, params.timestamps, *sampled, scores.data(), vocab);
    int token = ArgMax(scores.data(), vocab);
    if (token == g.eotToken) {
      out->finished = true;
      break;
    }
    out->sumLogProb += LogProb(scores, token);
    sampled->push_back(token);
    if (!decoder_.Step(token, true, &logits)) break;
  }
  return true;
}

void WhisperState::AddWordTimes(int languageToken, const float* pcm, size_t windowSamples,
                                std::vector<WhisperSegment>& segments) {
  std::vector<std::vector<int>> tokens;
  for (const WhisperSegment& s : segments) tokens.push_back(s.tokens);
  std::vector<std::vector<WhisperWord>> words = AlignWords(decoder_, *model_, languageToken, tokens, pcm, windowSamples);
  for (size_t i = 0; i < segments.size() && i < words.size(); ++i) {
    // The segment's own times bound its words: attention can stray into
    // the padding after the speech.
    for (WhisperWord& w : words[i]) {
      w.t0 = std::clamp(w.t0, segments[i].t0, segments[i].t1);
      w.t1 = std::clamp(w.t1, w.t0, segments[i].t1);
    }
    segments[i].words = std::move(words[i]);
  }
}

WhisperTranscript WhisperState::Transcribe(const float* pcm, size_t count, const WhisperParams& params) {
  WhisperTranscript out;
  SetWhisperThreads(params.threads);
  int languageToken = -1;
  if (!params.language.empty()) {
    languageToken = model_->LanguageToken(params.language);
    if (languageToken < 0) {
      out.reason = "the model does not know the language \"" + params.language + "\"";
      return out;
    }
  }
  const size_t windowSamples = static_cast<size_t>(model_->config().features.nSamples);
  size_t seek = 0;
  while (seek < count && (count - seek >= kMinWindowSamples || seek == 0)) {
    if (params.stop && params.stop->load()) {
      out.reason = "stopped";
      return out;
    }
    const size_t n = std::min(windowSamples, count - seek);
    if (Peak(pcm + seek, n) < kSilentPeak) {
      seek += n;  // no signal at all: the model would still "hear" a word
      continue;
    }
    std::vector<float> encoded = Encode(LogMel(pcm + seek, n));
    decoder_.SetAudio(encoded.data());
    if (languageToken < 0 && !model_->config().generation.languages.empty()) {
      languageToken = DetectLanguage(params.detectAmong);
    }
    WindowTokens tokens;
    if (!DecodeWindow(params, languageToken, &tokens, &out.reason)) return out;
    if (tokens.noSpeech > params.noSpeechThreshold && tokens.MeanLogProb() < params.logProbThreshold) {
      seek += n;  // silence: nothing to say, on to the next window
      continue;
    }
    WindowResult w = SplitWindow(*model_, tokens.sampled, tokens.finished, params.timestamps, n);
    if (params.wordTimes) AddWordTimes(languageToken, pcm + seek, n, w.segments);
    const double offset = static_cast<double>(seek) / 16000.0;
    for (WhisperSegment& s : w.segments) {
      s.t0 += offset;
      s.t1 += offset;
      for (WhisperWord& word : s.words) {
        word.t0 += offset;
        word.t1 += offset;
      }
      out.text += (out.text.empty() || s.text.empty() || (s.text[0] & 0x80) ? "" : " ") + s.text;
      out.segments.push_back(std::move(s));
    }
    seek += w.advance;
  }
  out.language = model_->LanguageOf(languageToken);
  if (out.language == "zh" && model_->simplified()) {
    out.text = model_->simplified()->Convert(out.text);
    for (WhisperSegment& s : out.segments) {
      s.text = model_->simplified()->Convert(s.text);
      for (WhisperWord& word : s.words) word.text = model_->simplified()->Convert(word.text);
    }
  }
  out.ok = true;
  return out;
}

}  // namespace vl
