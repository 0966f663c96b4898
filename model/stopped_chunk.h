#pragma once
// What a recognizer answers for a chunk a stop request ended, so the run
// tells a stop from a failure by the chunk alone.
#include <functional>

#include "model/chunk_recognizer.h"

namespace vl {

// True when a stop was asked for before the chunk began: then no decoder
// is taken from its pool for audio nobody waits for.
inline bool StopAlreadyRequested(const std::function<bool()>& stopRequested) {
  return stopRequested && stopRequested();
}

inline ChunkText StoppedChunk() {
  ChunkText out;
  out.stopped = true;
  out.error = "stopped";
  return out;
}

}  // namespace vl
