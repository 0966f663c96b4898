#include "engine/local/whisper/whisper_transcribe.h"

#include <cblas.h>
#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/local/whisper/compression_ratio.h"
#include "engine/local/whisper/token_search.h"
#include "engine/local/whisper/whisper_encoder.h"
#include "engine/local/whisper/window_segments.h"

namespace vl {

namespace {

// A remainder shorter than this holds no word worth a window of its own.
constexpr size_t kMinWindowSamples = 1600;

// Below -60 dBFS throughout, a window holds no speech to recognise.
constexpr float kSilentPeak = 0.001f;

// After a window decoded this hot, its text is no guide to the next one.
constexpr double kPromptResetTemperature = 0.5;

float Peak(const float* x, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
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

// Language and no-speech probabilities from the scores after
// <|startoftranscript|>: the language is the likeliest language token, its
// probability taken over the language tokens considered only.
WhisperState::WindowGuess WhisperState::DetectLanguage(const std::vector<std::string>& among) {
  const float* logits = nullptr;
  decoder_.Restart();
  WindowGuess out;
  if (!decoder_.Step(model_->config().generation.startToken, true, &logits) || !logits) return out;
  const int vocab = model_->config().net.vocabSize;
  const int noSpeech = NoSpeechToken();
  if (noSpeech >= 0) out.noSpeech = std::exp(LogProbOf(logits, vocab, noSpeech));
  std::vector<int> tokens;
  if (among.empty()) {
    for (const auto& [code, token] : model_->config().generation.languages) tokens.push_back(token);
  } else {
    for (const std::string& code : among) {
      const int t = model_->LanguageToken(code);
      if (t >= 0) tokens.push_back(t);
    }
  }
  if (tokens.empty()) return out;
  float top = -std::numeric_limits<float>::infinity();
  for (int t : tokens) {
    if (logits[t] > top) {
      top = logits[t];
      out.token = t;
    }
  }
  double sum = 0;
  for (int t : tokens) sum += std::exp(static_cast<double>(logits[t] - top));
  out.probability = 1.0 / sum;
  return out;
}

WhisperLanguageGuess WhisperState::GuessLanguage(const float* pcm, size_t count, const WhisperParams& params,
                                                 int maxWindows) {
  WhisperLanguageGuess out;
  if (model_->config().generation.languages.empty()) return out;
  SetWhisperThreads(params.threads);
  const size_t windowSamples = static_cast<size_t>(model_->config().features.nSamples);
  for (size_t seek = 0; seek < count && maxWindows-- > 0; seek += windowSamples) {
    if (params.stop && params.stop->load()) return out;
    const size_t n = std::min(windowSamples, count - seek);
    if (n < kMinWindowSamples && seek > 0) break;
    if (Peak(pcm + seek, n) < kSilentPeak) continue;
    std::vector<float> encoded = Encode(LogMel(pcm + seek, n));
    decoder_.SetAudio(encoded.data());
    const WindowGuess g = DetectLanguage(params.detectAmong);
    if (g.token < 0 || g.noSpeech > params.noSpeechThreshold) continue;
    out.language = model_->LanguageOf(g.token);
    out.probability = g.probability;
    return out;
  }
  return out;
}

struct WhisperState::WindowTokens {
  std::vector<int> sampled;  // after the prompt, without the end token
  double noSpeech = 0;       // probability of no speech at the start
  double meanLogProb = 0;
  double temperature = 0;    // of the attempt kept
  bool silent = false;       // taken as silence: no text
};

std::vector<int> WhisperState::PromptTokens(const std::vector<int>& history, int languageToken,
                                            bool timestamps) const {
  const WhisperGenerationConfig& g = model_->config().generation;
  std::vector<int> prompt;
  if (!history.empty() && g.previousToken >= 0) {
    // The last tokens, at most half the context, as the model was trained
    // with.
    const size_t keep = static_cast<size_t>(model_->config().net.targetPositions / 2 - 1);
    const size_t from = history.size() > keep ? history.size() - keep : 0;
    prompt.push_back(g.previousToken);
    prompt.insert(prompt.end(), history.begin() + static_cast<long>(from), history.end());
  }
  prompt.push_back(g.startToken);
  if (languageToken >= 0) prompt.push_back(languageToken);
  if (g.transcribeToken >= 0) prompt.push_back(g.transcribeToken);
  if (!timestamps) prompt.push_back(g.noTimestampsToken);
  return prompt;
}

namespace {

struct Attempt {
  SearchOutcome search;
  double temperature = 0;
  double compression = 0;
};

// When no temperature gave an acceptable text: the likeliest of those that
// do not repeat themselves, else the likeliest of all.
const Attempt& BestAttempt(const std::vector<Attempt>& attempts, double compressionLimit) {
  const Attempt* best = nullptr;
  for (int pass = 0; pass < 2 && !best; ++pass) {
    for (const Attempt& a : attempts) {
      if (pass == 0 && a.compression > compressionLimit) continue;
      if (!best || a.search.MeanLogProb() > best->search.MeanLogProb()) best = &a;
    }
  }
  return *best;
}

// A text that still repeats itself at every temperature is a loop: only
// its tokens up to where the text starts to repeat itself are kept, so a
// phrase said a few times is not written out tens of times.
std::vector<int> WithoutTheLoop(const BpeVocab& vocab, const std::vector<int>& tokens, double limit) {
  std::vector<int> out;
  for (int t : tokens) {
    out.push_back(t);
    if (CompressionRatio(vocab.Decode(out)) > limit) {
      out.pop_back();
      break;
    }
  }
  return out;
}

}  // namespace

bool WhisperState::DecodeWindow(const WhisperParams& params, int languageToken, const std::vector<int>& history,
                                std::mt19937_64* random, WindowTokens* out, std::string* reason) {
  const WhisperGenerationConfig& g = model_->config().generation;
  const int vocab = model_->config().net.vocabSize;
  const std::vector<int> prompt = PromptTokens(history, languageToken, params.timestamps);
  decoder_.Restart();
  const float* logits = nullptr;
  *out = WindowTokens();
  const int noSpeechToken = NoSpeechToken();
  for (size_t i = 0; i < prompt.size(); ++i) {
    // The scores after <|startoftranscript|> tell whether anyone speaks.
    bool atStart = prompt[i] == g.startToken && noSpeechToken >= 0;
    decoder_.Step(prompt[i], atStart || i + 1 == prompt.size(), &logits);
    if (atStart && logits) out->noSpeech = std::exp(LogProbOf(logits, vocab, noSpeechToken));
  }
  if (!logits) return true;
  const std::vector<float> promptLogits(logits, logits + vocab);
  const int promptEnd = decoder_.position();
  SearchOptions options;
  options.beamSize = std::max(1, params.beamSize);
  options.maxTokens = std::min(params.maxTokensPerWindow, g.maxLength - static_cast<int>(prompt.size()));
  options.timestamps = params.timestamps;
  options.stop = params.stop;
  options.random = random;
  // Well past the limit: a loop, not speech that happens to repeat a word.
  options.stopAboveCompression = params.compressionRatioThreshold * 1.5;
  options.vocab = &model_->vocab();
  std::vector<Attempt> attempts;
  std::vector<double> temperatures = params.temperatures.empty() ? std::vector<double>{0.0} : params.temperatures;
  bool accepted = false;
  for (double t : temperatures) {
    decoder_.Rewind(promptEnd);
    options.temperature = t;
    Attempt a;
    a.search = SearchTokens(decoder_, g, vocab, promptLogits.data(), options);
    if (a.search.stopped) {
      *reason = "stopped";
      return false;
    }
    a.temperature = t;
    a.compression = CompressionRatio(model_->vocab().Decode(a.search.tokens));
    const double mean = a.search.MeanLogProb();
    bool fails = a.compression > params.compressionRatioThreshold || mean < params.logProbThreshold;
    // Silence is not decoded better hotter: it is dropped as it is.
    if (out->noSpeech > params.noSpeechThreshold && mean < params.logProbThreshold) fails = false;
    attempts.push_back(std::move(a));
    if (!fails) {
      accepted = true;
      break;
    }
  }
  const Attempt& kept = accepted ? attempts.back() : BestAttempt(attempts, params.compressionRatioThreshold);
  out->sampled = kept.compression > params.compressionRatioThreshold
                     ? WithoutTheLoop(model_->vocab(), kept.search.tokens, params.compressionRatioThreshold)
                     : kept.search.tokens;
  out->meanLogProb = kept.search.MeanLogProb();
  out->temperature = kept.temperature;
  out->silent = out->noSpeech > params.noSpeechThreshold && out->meanLogProb < params.logProbThreshold;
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
  const bool given = languageToken >= 0;
  bool heardSpeech = false;
  std::mt19937_64 random(params.seed);
  std::vector<int> history;
  if (!params.prompt.empty()) history = model_->vocab().EncodeGreedy(" " + params.prompt);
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
    if (!heardSpeech && !model_->config().generation.languages.empty()) {
      // Until a window holds speech; a detected language is taken from the
      // first window all the same, to decode it in.
      const WindowGuess guess = DetectLanguage(given ? std::vector<std::string>{} : params.detectAmong);
      heardSpeech = guess.token >= 0 && guess.noSpeech <= params.noSpeechThreshold;
      if (heardSpeech) {
        out.heard = model_->LanguageOf(guess.token);
        out.heardProbability = guess.probability;
      }
      if (!given && (heardSpeech || languageToken < 0)) {
        languageToken = guess.token;
        out.languageProbability = guess.probability;
      }
    }
    WindowTokens tokens;
    if (!DecodeWindow(params, languageToken, history, &random, &tokens, &out.reason)) return out;
    if (tokens.silent) {
      seek += n;  // silence: nothing to say, on to the next window
      continue;
    }
    const WindowSplit w = SplitWindow(model_->vocab(), model_->config().generation, tokens.sampled,
                                      params.timestamps, n);
    std::vector<WhisperSegment> segments;
    for (const WindowSegment& s : w.segments) segments.push_back({s.t0, s.t1, s.text, s.tokens, {}});
    if (params.wordTimes) AddWordTimes(languageToken, pcm + seek, n, segments);
    const double offset = static_cast<double>(seek) / 16000.0;
    for (WhisperSegment& s : segments) {
      s.t0 += offset;
      s.t1 += offset;
      for (WhisperWord& word : s.words) {
        word.t0 += offset;
        word.t1 += offset;
      }
      out.text += (out.text.empty() || s.text.empty() || (s.text[0] & 0x80) ? "" : " ") + s.text;
      out.segments.push_back(std::move(s));
    }
    history.insert(history.end(), tokens.sampled.begin(), tokens.sampled.begin() + static_cast<long>(w.keptTokens));
    if (!params.previousTextAsPrompt || tokens.temperature > kPromptResetTemperature) history.clear();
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
