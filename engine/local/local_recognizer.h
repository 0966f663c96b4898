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
#include <vector>

namespace vl {

// A recognised word and where the decoder placed it, in seconds from the
// start of the samples given.
struct RecognizedWord {
  double start = 0, end = 0;
  std::string text;
  double probability = -1;  // the decoder's posterior, 0..1
};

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
  // The words of the last Recognize's text with their times (fillers such
  // as silence and breath left out).
  const std::vector<RecognizedWord>& words() const { return words_; }

 private:
  struct Decoder;
  bool DecodeStream(const int16_t* samples, size_t count, std::string* text,
                    const std::function<bool()>& stopRequested, bool* stopped);
  bool FinishUtterance(std::string* text);
  void KeepWordTimes();

  std::unique_ptr<Decoder> decoder_;
  std::vector<RecognizedWord> words_;
};

}  // namespace vl
