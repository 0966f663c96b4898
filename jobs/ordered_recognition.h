#pragma once
// Recognises a PCM file chunk by chunk on up to Parallelism() chunks at
// once and hands the texts over strictly in chunk order. At most two chunks
// per worker are held in memory, so a recording of any length needs the
// same memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/chunk_recognizer.h"

namespace vl {

struct RecognitionRun {
  bool ok = false;       // every chunk recognised and appended
  bool stopped = false;  // a stop request ended it
  std::string error;     // why it failed, in plain words
  int64_t chunks = 0;    // chunks whose text was handed over
};

// Where a chunk lies in the recording, in samples of the PCM (16-bit mono).
struct ChunkSpan {
  int64_t firstSample = 0;
  int64_t samples = 0;
};

struct RecognitionCallbacks {
  // Receives each chunk's text in order; false ends the run (write error).
  std::function<bool(const std::string& text)> append;
  // Where set, receives each chunk's whole result (its timed parts too) with
  // where the chunk lies, in order, just before append; false ends the run.
  std::function<bool(const ChunkText& text, const ChunkSpan& span)> timed;
  // Bytes of PCM whose text has been handed over so far.
  std::function<void(int64_t done)> progress;
  // Checked before each chunk is read and before each is recognised, and
  // handed to the recognizer, which may give up mid-chunk.
  std::function<bool()> stopRequested;
};

RecognitionRun RecognizeInOrder(const std::string& pcmPath, size_t chunkBytes, IChunkRecognizer& recognizer,
                                const RecognitionCallbacks& callbacks);

// The chunk size for a recording of this many seconds: 25 s of audio
// (800,000 bytes) up to 25 seconds, else 10 s (320,000 bytes).
size_t ChunkBytesFor(int durationSeconds);

}  // namespace vl
