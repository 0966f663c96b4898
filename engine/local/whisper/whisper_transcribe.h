#pragma once
// Speech to text with a shared WhisperModel: one WhisperState per thread
// holds everything a transcription changes (features, the decoder's
// caches). Audio longer than one window is read as consecutive 30 s
// windows; with timestamps on, each next window starts at the last
// complete segment's end, so no word is cut at a window's edge. A window
// whose text repeats itself or is unlikely is decoded again at rising
// temperatures; the text of the windows before is shown to the model as a
// prompt until such a fallback.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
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
  // A window's decoding is tried at these temperatures in turn, the next
  // one only when the text's compression ratio is above
  // compressionRatioThreshold (it repeats itself) or its mean
  // log-probability below logProbThreshold. When every one fails, the
  // attempt with the best mean log-probability is kept: among those that
  // do not repeat themselves if there are any, else cut where its text
  // starts to.
  std::vector<double> temperatures = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
  double compressionRatioThreshold = 2.4;
  // Beams of the search at temperature 0; 1: greedy.
  int beamSize = 1;
  // The text of the windows read so far is the next window's prompt; it is
  // dropped after a window that needed a temperature above 0.5.
  bool previousTextAsPrompt = true;
  // Seeds the sampling above temperature 0: the same audio and seed give
  // the same text.
  uint64_t seed = 0;
  // Checked between decoder steps; when set, the call ends with "stopped".
  const std::atomic<bool>* stop = nullptr;
};

// The language of a recording as the model hears it in its first window
// with speech.
struct WhisperLanguageGuess {
  std::string language;    // "" when no window held speech
  double probability = 0;  // among the languages considered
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
  // With the language detected: how sure the model was of it; 0 when the
  // language was given.
  double languageProbability = 0;
  // The language the model heard in the first window with speech (among
  // detectAmong when detecting, else among all), also when one was given;
  // "" when it heard none.
  std::string heard;
  double heardProbability = 0;
};

class WhisperState {
 public:
  explicit WhisperState(std::shared_ptr<const WhisperModel> model);

  // pcm: 16 kHz mono samples in [-1, 1]. One call at a time per state;
  // states of one model may run on several threads at once.
  WhisperTranscript Transcribe(const float* pcm, size_t count, const WhisperParams& params);

  // The language of the first window that holds speech (some signal, and a
  // no-speech probability at most params.noSpeechThreshold), among
  // params.detectAmong (empty: any the model knows); reads at most
  // maxWindows windows. Uses params.threads and params.stop.
  WhisperLanguageGuess GuessLanguage(const float* pcm, size_t count, const WhisperParams& params, int maxWindows);

  // The steps, for tests of the numerics: log-mel of one window
  // [frames x bins], the encoder's output [positions x d], and the decoder
  // with that output set as its audio.
  std::vector<float> LogMel(const float* pcm, size_t count) const;
  std::vector<float> Encode(const std::vector<float>& mel) const;
  WhisperDecoder& DecoderFor(const std::vector<float>& encoded);

  const WhisperModel& model() const { return *model_; }

 private:
  struct WindowGuess {
    int token = -1;
    double probability = 0;
    double noSpeech = 0;
  };
  WindowGuess DetectLanguage(const std::vector<std::string>& among);
  int NoSpeechToken() const;
  struct WindowTokens;
  std::vector<int> PromptTokens(const std::vector<int>& history, int languageToken, bool timestamps) const;
  bool DecodeWindow(const WhisperParams& params, int languageToken, const std::vector<int>& history,
                    std::mt19937_64* random, WindowTokens* out, std::string* reason);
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
