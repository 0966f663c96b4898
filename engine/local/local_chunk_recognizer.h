#pragma once
// Chunks recognised directly on the local engine's recognizer instances,
// several at once, with no service protocol in between.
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

 private:
  RecognizerPool& pool_;
  int jobs_;
};

}  // namespace vl
