#pragma once
// Speech to text with a shared WhisperModel: one WhisperState per thread
// holds everything a transcription changes (features, the decoder's
// caches). Audio longer than one window is read as consecutive 30 s
// windows; with timestamps on, each next window starts at the last
// complete segment's end, so no word is cut at a window's edge.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/whisper/whisper_decoder.h"
#include "engine/local/whisper/whisper_model.h"
#include "engine/local/whisper/word_alignment.h"

namespace vl {

struct WhisperParams {
  // "zh", "en", ...; empty: detected from the first window.
  std::string language;
  // With detection, the languages to choose among; empty: any the model knows.
  std::vector<std::string> detectAmong;
  bool timestamps = true;
  // Each segment's words with their times (a second decoder pass per
  // window over its text, for the alignment heads' attention).
  bool wordTimes = false;
  // Text shown to the model as if it came before the audio: it steers
  // spelling and script (a simplified-Chinese prompt keeps Mandarin
  // output in simplified characters). Empty: none.
  std::string prompt;
  // BLAS and OpenMP threads for this call. OpenBLAS keeps one count for the
  // whole process: states transcribing at the same time should use the same.
  int threads = 1;
  // Tokens decoded per window at most: a bound on a model that repeats itself.
  int maxTokensPerWindow = 224;
  // A window is taken as silence, and gives no text, when the model's
  // no-speech probability is above noSpeechThreshold and its tokens' mean
  // log-probability below logProbThreshold (the model otherwise "hears"
  // words such as "you" in silence). A threshold above 1 turns this off.
  double noSpeechThreshold = 0.6;
  double logProbThreshold = -1.0;
  // Checked between decoder steps; when set, the call ends with "stopped".
  const std::atomic<bool>* stop = nullptr;
};

struct WhisperSegment {
  double t0 = 0, t1 = 0;  // seconds from the start of the audio
  std::string text;
  std::vector<int> tokens;          // its text tokens
  std::vector<WhisperWord> words;   // with wordTimes; times as t0/t1
};

struct WhisperTranscript {
  bool ok = false;
  std::string reason;    // when !ok
  std::string text;      // the whole transcript, UTF-8
  std::vector<WhisperSegment> segments;
  std::string language;  // the language used ("en", "zh", ...)
};

class WhisperState {
 public:
  explicit WhisperState(std::shared_ptr<const WhisperModel> model);

  // pcm: 16 kHz mono samples in [-1, 1]. One call at a time per state;
  // states of one model may run on several threads at once.
  WhisperTranscript Transcribe(const float* pcm, size_t count, const WhisperParams& params);

  // The steps, for tests of the numerics: log-mel of one window
  // [frames x bins], the encoder's output [positions x d], and the decoder
  // with that output set as its audio.
  std::vector<float> LogMel(const float* pcm, size_t count) const;
  std::vector<float> Encode(const std::vector<float>& mel) const;
  WhisperDecoder& DecoderFor(const std::vector<float>& encoded);

  const WhisperModel& model() const { return *model_; }

 private:
  int DetectLanguage(const std::vector<std::string>& among);
  int NoSpeechToken() const;
  struct WindowTokens;
  bool DecodeWindow(const WhisperParams& params, int languageToken, WindowTokens* out, std::string* reason);
  void AddWordTimes(int languageToken, const float* pcm, size_t windowSamples, std::vector<WhisperSegment>& segments);

  std::shared_ptr<const WhisperModel> model_;
  WhisperDecoder decoder_;
};

// Sets the BLAS and OpenMP thread counts of the calling thread's work.
void SetWhisperThreads(int threads);

// The BLAS library the program runs on, e.g. "OpenBLAS 0.3.21 ... (OpenMP)";
// anything but OpenBLAS's OpenMP build is a packaging fault that costs a
// factor of 30 with the reference BLAS.
std::string WhisperBlasDescription();
bool WhisperBlasIsOpenMpOpenBlas();

}  // namespace vl
