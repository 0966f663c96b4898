#pragma once
// English speech recognition with pocketsphinx on 16 kHz mono 16-bit PCM.
//
// Thread safety: one pocketsphinx decoder is not thread-safe, so one
// LocalRecognizer must be used by one thread at a time. Separate instances
// share nothing and run in parallel; RecognizerPool hands them out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vl {

// Where the English model lives: Debian's pocketsphinx-en-us layout.
struct RecognizerModel {
  std::string folder = "/usr/share/pocketsphinx/model/en-us";
  std::string acousticModel() const { return folder + "/en-us"; }
  std::string languageModel() const { return folder + "/en-us.lm.bin"; }
  std::string dictionary() const { return folder + "/cmudict-en-us.dict"; }
};

class LocalRecognizer {
 public:
  // Loads the model once; check ready() before use.
  explicit LocalRecognizer(const RecognizerModel& model = RecognizerModel());
  ~LocalRecognizer();
  LocalRecognizer(const LocalRecognizer&) = delete;
  LocalRecognizer& operator=(const LocalRecognizer&) = delete;

  bool ready() const { return decoder_ != nullptr; }

  // Recognises count samples of 16 kHz mono speech into *text (lower-case
  // words separated by one blank, empty for silence). The audio is cut into
  // utterances at the pauses the decoder's voice detector finds, each decoded
  // on its own. False when the decoder fails.
  bool Recognize(const int16_t* samples, size_t count, std::string* text);
  // The same, polling stopRequested (when set) before every block of 2048
  // samples: a stop ends the call within one block, false with *stopped set.
  // A stopped call leaves its utterance for the next call to close (that
  // takes the decoder's second pass over it); the next call's words are
  // its own either way.
  bool Recognize(const int16_t* samples, size_t count, std::string* text,
                 const std::function<bool()>& stopRequested, bool* stopped);

 private:
  struct Decoder;
  bool DecodeStream(const int16_t* samples, size_t count, std::string* text,
                    const std::function<bool()>& stopRequested, bool* stopped);
  bool FinishUtterance(std::string* text);

  std::unique_ptr<Decoder> decoder_;
};

}  // namespace vl
