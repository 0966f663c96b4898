#pragma once
// Speech synthesis with libespeak-ng, in a host process of its own
// (vocalith-espeak-host, from the helper folder), which speaks each text
// in a short-lived child of an engine that has never spoken: no text
// inherits state from the one before. Samples come back over a socket; no
// audio device is opened.
//
// Thread safety: each engine talks to its one host, one request at a time;
// a mutex makes every call exclusive. Callers do their resampling and
// encoding outside the lock, so only the espeak-ng step itself is
// serialised.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/local/synthesis_params.h"
#include "support/fd.h"

namespace vl {

// GetHelperFolder() + "/vocalith-espeak-host".
std::string EspeakHostPath();

class EspeakEngine {
 public:
  // The program's synthesiser, with the host from the helper folder;
  // started on first use.
  static EspeakEngine& Instance();

  // Starts the host program at hostPath, which must be absolute: it is
  // never looked up in PATH nor taken relative to the working folder.
  explicit EspeakEngine(std::string hostPath);
  ~EspeakEngine();

  // True while the host runs and has found voice data.
  bool ready() const;
  // Why the engine is not ready, in the user's words ("the local speech
  // engine program is missing: PATH"); empty while it is.
  std::string problem() const;
  int sampleRate() const { return sampleRate_; }

  // Speaks UTF-8 text with the settings; the mono 16-bit samples at
  // sampleRate() are appended to *samples. Text is read as plain text: no
  // SSML, no phoneme mnemonics. False when the engine is not ready, the
  // voice is unknown, synthesis failed, or the audio would exceed
  // maxSeconds.
  bool Synthesize(const std::string& text, const EspeakVoiceSettings& settings,
                  std::vector<int16_t>* samples, double maxSeconds = 600.0);

  // The text as IPA phonemes, one string per clause, each clause ending in
  // its punctuation mark when it had one (neural voices are trained on
  // that form). False when the engine is not ready or the voice is
  // unknown.
  bool Phonemize(const std::string& text, const std::string& voiceName, std::vector<std::string>* clauses);

  EspeakEngine(const EspeakEngine&) = delete;
  EspeakEngine& operator=(const EspeakEngine&) = delete;

 private:
  // Starts the host; on failure socket_ stays closed and problem_ says why.
  // Called from the constructor or with mutex_ held.
  void Start();
  // Ends the host (killed when kill is set, else told by closing the
  // socket) and waits for it.
  void Stop(bool kill);
  // Sends one request (its bytes on the wire) and reads its reply's
  // payload, at most limit units of unitBytes; restarts the host when the
  // exchange breaks. Called with mutex_ held.
  bool Exchange(const std::string& request, uint64_t limit, size_t unitBytes, std::string* payload);

  const std::string hostPath_;
  mutable std::mutex mutex_;
  std::atomic<int> sampleRate_{0};  // the host's rate; the same for every host
  UniqueFd socket_;                 // to the host
  pid_t pid_ = -1;                  // the host
  std::string problem_;
};

}  // namespace vl
