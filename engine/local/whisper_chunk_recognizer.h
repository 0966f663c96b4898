#pragma once
// Chunks recognised by a Whisper model: one decoding state per chunk in
// work, over one model loaded when the first chunk needs it, with the times
// of the transcript's segments.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/chunk_recognizer.h"

namespace vl {

class WhisperPool;

// A model folder and, once loaded, its states; shared by the recognizers
// of the languages one model serves, so it is in memory once.
class WhisperModelSlot {
 public:
  WhisperModelSlot(std::string folder, std::string name, size_t states);
  ~WhisperModelSlot();
  // Null with *why when the model does not load. Any thread.
  WhisperPool* Pool(std::string* why);
  const std::string& name() const { return name_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_, name_;
  size_t states_;
  std::once_flag once_;
  std::unique_ptr<WhisperPool> pool_;
  std::string reason_;
};

// Shown to the model before Mandarin audio: it writes Mandarin in
// traditional characters as often as in simplified ones otherwise.
extern const char kSimplifiedChinesePrompt[];

class WhisperChunkRecognizer : public IChunkRecognizer {
 public:
  // language: a code the model knows ("en", "zh", ...), or "" to detect it
  // in each chunk; states chunks at once, each on `threads` BLAS threads;
  // beams: 1 greedy, more a beam search.
  WhisperChunkRecognizer(std::shared_ptr<WhisperModelSlot> model, std::string language, int states, int threads,
                         int beams = 1);
  int Parallelism() const override { return states_; }
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;
  // The stop request is polled every 20 ms and ends the decoding between
  // two of its steps.
  ChunkText RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                   const std::function<bool()>& stopRequested) override;
  // From the first of the pcm's windows that holds speech, among every
  // language the model knows.
  HeardLanguage GuessLanguage(const std::vector<unsigned char>& pcm,
                              const std::function<bool()>& stopRequested) override;
  void SetWordTimes(bool wanted) override { wordTimes_ = wanted; }
  // One window of the model.
  double LongestChunkSeconds() const override { return 30.0; }

 private:
  std::shared_ptr<WhisperModelSlot> model_;
  std::string language_;
  int states_;
  int threads_;
  int beams_;
  std::atomic<bool> wordTimes_{false};
};

}  // namespace vl
