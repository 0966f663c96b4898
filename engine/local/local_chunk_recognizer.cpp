/*
 * Turns a chunk of PCM bytes into text on a recognizer leased from the shared pool. A stop is
 * looked for before the lease, after a failed lease and during decoding, so that it is reported as
 * a stop and not as a failure.
 */
#include "engine/local/local_chunk_recognizer.h"

#include <algorithm>
#include <cstdint>

#include "engine/local/recognizer_pool.h"
#include "model/stopped_chunk.h"

namespace vl {

// A job count of 0 or less takes the pool's size, but at least 1.
LocalChunkRecognizer::LocalChunkRecognizer(RecognizerPool& pool, int jobs)
    : pool_(pool), jobs_(jobs > 0 ? jobs : std::max(1, static_cast<int>(pool.maxInstances()))) {}

ChunkText LocalChunkRecognizer::Recognize(const std::vector<unsigned char>& pcm) {
  return RecognizeUnlessStopped(pcm, {});
}

ChunkText LocalChunkRecognizer::RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                                       const std::function<bool()>& stopRequested) {
  if (StopAlreadyRequested(stopRequested)) return StoppedChunk();
  ChunkText out;
  RecognizerPool::Lease lease = pool_.Acquire(stopRequested);
  // The wait for a lease can itself be ended by a stop, so an empty lease is a load problem only
  // if no stop was requested.
  if (!lease && StopAlreadyRequested(stopRequested)) return StoppedChunk();
  if (!lease) {
    const std::string noRoom = pool_.LoadProblem();
    out.error = noRoom.empty() ? "the local speech recognizer could not load its English model" : noRoom;
    return out;
  }
  // Bytes are paired low byte first: 34 12 gives 0x1234, and FF FF gives -1. An odd last byte is
  // dropped.
  std::vector<int16_t> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  bool stopped = false;
  if (!lease->Recognize(samples.data(), samples.size(), &out.text, stopRequested, &stopped)) {
    out.stopped = stopped;
    out.error = stopped ? "stopped" : "the local speech recognizer failed on this recording";
    return out;
  }
  out.ok = true;
  if (wordTimes_ && !lease->words().empty()) {
    // One part over the words, so subtitles are cut from them.
    const std::vector<RecognizedWord>& words = lease->words();
    TimedText part{words.front().start, words.back().end, out.text};
    for (const RecognizedWord& w : words) part.words.push_back(TimedWord{w.start, w.end, w.text, w.probability});
    out.segments.push_back(std::move(part));
  }
  return out;
}

}  // namespace vl
