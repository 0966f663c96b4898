#pragma once
// Speech synthesis with libespeak-ng, in its synchronous mode, samples
// collected in memory by the library's callback. No audio device is opened.
//
// Thread safety: libespeak-ng keeps its whole state (voice, parameters,
// callback, buffers) in process-wide variables, so there can be only one
// synthesiser per process. This class is that one instance; a mutex makes
// every call exclusive. Callers do their resampling and encoding outside the
// lock, so only the espeak-ng step itself is serialised.
//
// The engine runs in a small process of its own, started on first use,
// which speaks each text in a short-lived child of an engine that has
// never spoken: no text inherits state from the one before.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/local/synthesis_params.h"

namespace vl {

class EspeakEngine {
 public:
  // The process's synthesiser; initialises libespeak-ng on first use.
  static EspeakEngine& Instance();

  // True when the library initialised (voice data found).
  bool ready() const { return sampleRate_ > 0; }
  int sampleRate() const { return sampleRate_; }

  // Speaks UTF-8 text with the settings; the mono 16-bit samples at
  // sampleRate() are appended to *samples. Text is read as plain text: no
  // SSML, no phoneme mnemonics. False when the voice is unknown, synthesis
  // failed, or the audio would exceed maxSeconds.
  bool Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                  std::vector<int16_t>* samples, double maxSeconds = 600.0);

  // The text as IPA phonemes, one string per clause, each clause ending in
  // its punctuation mark when it had one (neural voices are trained on
  // that form). False when the voice is unknown.
  bool Phonemize(const std::string& text, const std::string& voiceName, std::vector<std::string>* clauses);

  EspeakEngine(const EspeakEngine&) = delete;
  EspeakEngine& operator=(const EspeakEngine&) = delete;

 private:
  EspeakEngine();
  ~EspeakEngine();

  // Starts the engine process; sampleRate_ stays 0 when it cannot start or
  // finds no voice data.
  void Start();
  // Sends one request (its bytes on the wire) and reads its reply's
  // payload, at most limit units of unitBytes; restarts the engine process
  // when the exchange breaks. Called with mutex_ held.
  bool Exchange(const std::string& request, uint64_t limit, size_t unitBytes, std::string* payload);

  std::mutex mutex_;
  int sampleRate_ = 0;
  int socket_ = -1;  // to the engine process
  int pid_ = -1;     // the engine process
};

}  // namespace vl
