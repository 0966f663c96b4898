#pragma once
// Chunks recognised directly on the local engine's recognizer instances,
// several at once, with no service protocol in between.
#include <atomic>
#include <vector>

#include "model/chunk_recognizer.h"

namespace vl {

class RecognizerPool;

// Up to `jobs` chunks at once (0: as many as the pool holds).
class LocalChunkRecognizer : public IChunkRecognizer {
 public:
  LocalChunkRecognizer(RecognizerPool& pool, int jobs);
  int Parallelism() const override { return jobs_; }
  ChunkText Recognize(const std::vector<unsigned char>& pcm) override;
  // Polls the stop request after every block of audio the decoder takes
  // (128 ms of it), so a stop ends the chunk within a fraction of a second.
  ChunkText RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                   const std::function<bool()>& stopRequested) override;
  // Long enough for the decoder's language model to have context (read
  // whole, a recording loses fewer words than in 10 s pieces), short enough
  // that a few minutes still spread over every instance.
  double LongestChunkSeconds() const override { return 20.0; }
  void SetWordTimes(bool wanted) override { wordTimes_ = wanted; }

 private:
  RecognizerPool& pool_;
  int jobs_;
  std::atomic<bool> wordTimes_{false};
};

}  // namespace vl
