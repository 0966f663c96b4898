/*
 * Reads 16-bit PCM in chunks, has each recognised and passes the texts to the callbacks in file
 * order. RecognizeInOrder stays on the calling thread when the recognizer takes one chunk at a
 * time; otherwise ParallelRun starts workers that share a queue and a result map under one mutex,
 * while the calling thread reads ahead, collects and writes. The append, timed and progress
 * callbacks run on the calling thread, but stopRequested is also called from the workers, so it
 * must allow calls from several threads at once. The first failure, stop or refused write ends the
 * run.
 */
#include "jobs/ordered_recognition.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vl {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the next chunk; false at the end or on a read error (*failed).
bool ReadChunk(FILE* in, size_t size, std::vector<unsigned char>& chunk, bool* failed) {
  chunk.resize(size);
  const size_t got = std::fread(chunk.data(), 1, size, in);
  // The size asked for must be even: a byte cut off here has already been read, so the next chunk
  // would start in the middle of a sample.
  chunk.resize(got - got % 2);  // whole samples only
  // What was read before an error still goes out as a chunk; the caller reports the failure after
  // its loop.
  if (got < size && std::ferror(in)) *failed = true;
  return !chunk.empty();
}

bool Stopped(const RecognitionCallbacks& cb) { return cb.stopRequested && cb.stopRequested(); }

// Hands one chunk's result on; false when a callback ends the run.
bool HandOver(const RecognitionCallbacks& cb, const ChunkText& text, int64_t firstByte, int64_t bytes) {
  // Bytes become samples here: the second chunk of 320,000 bytes is passed as firstSample 160000
  // and samples 160000.
  if (cb.timed && !cb.timed(text, ChunkSpan{firstByte / 2, bytes / 2})) return false;
  return cb.append(text.text);
}

RecognitionRun Sequential(FILE* in, size_t chunkBytes, IChunkRecognizer& recognizer,
                          const RecognitionCallbacks& cb) {
  RecognitionRun run;
  std::vector<unsigned char> chunk;
  int64_t done = 0;
  bool readFailed = false;
  for (;;) {
    if (Stopped(cb)) {
      run.stopped = true;
      run.error = "stopped";
      return run;
    }
    if (!ReadChunk(in, chunkBytes, chunk, &readFailed)) break;
    ChunkText text = recognizer.RecognizeUnlessStopped(chunk, cb.stopRequested);
    if (!text.ok) {
      // A recognizer cut short by the stop is a stop, not a failure.
      run.stopped = text.stopped || Stopped(cb);
      run.error = run.stopped ? "stopped" : text.error;
      return run;
    }
    if (!HandOver(cb, text, done, static_cast<int64_t>(chunk.size()))) {
      run.error = "the recognised text could not be written";
      return run;
    }
    ++run.chunks;
    done += static_cast<int64_t>(chunk.size());
    if (cb.progress) cb.progress(done);
  }
  if (readFailed) {
    run.error = "the decoded audio could not be read back";
    return run;
  }
  run.ok = true;
  return run;
}

// Workers take chunks from `todo` and leave results in `done`; the calling
// thread reads chunks ahead (bounded) and writes results in order.
class ParallelRun {
 public:
  ParallelRun(IChunkRecognizer& recognizer, const RecognitionCallbacks& cb)
      : recognizer_(recognizer), cb_(cb), workers_(std::max(1, recognizer.Parallelism())) {}

  RecognitionRun Run(FILE* in, size_t chunkBytes) {
    std::vector<std::thread> threads;
    for (int i = 0; i < workers_; ++i) threads.emplace_back([this] { Work(); });
    RecognitionRun run = Drive(in, chunkBytes);
    {
      // Set under the mutex, so that a worker cannot find quit_ false and then miss the
      // notification before it sleeps. Work looks at quit_ before the queue, so chunks still
      // waiting after an early end are dropped, while join waits for a recognition already in
      // progress.
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads) t.join();
    return run;
  }

 private:
  struct Job {
    int64_t index;
    int64_t firstByte;  // where the chunk starts in the PCM file
    std::vector<unsigned char> pcm;
  };
  struct Result {
    ChunkText text;
    int64_t firstByte = 0;
    int64_t bytes = 0;
    bool skipped = false;  // a stop came before the chunk was started
  };

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return quit_ || !todo_.empty(); });
        if (quit_) return;
        job = std::move(todo_.front());
        todo_.pop_front();
      }
      // A skipped chunk gets a result too, because Drive waits for the indexes in turn and would
      // otherwise not learn why one is missing.
      Result result;
      result.firstByte = job.firstByte;
      result.bytes = static_cast<int64_t>(job.pcm.size());
      if (Stopped(cb_))
        result.skipped = true;
      else
        result.text = recognizer_.RecognizeUnlessStopped(job.pcm, cb_.stopRequested);
      if (result.text.stopped) result.skipped = true;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[job.index] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  RecognitionRun Drive(FILE* in, size_t chunkBytes) {
    RecognitionRun run;
    // With 4 workers, up to 8 chunks are read but not yet collected, counting those queued, in
    // recognition and finished out of order.
    const int64_t ahead = 2 * static_cast<int64_t>(workers_);
    int64_t nextRead = 0, nextWrite = 0, bytesDone = 0, bytesRead = 0;
    bool eof = false, readFailed = false;
    std::vector<unsigned char> chunk;
    for (;;) {
      std::vector<Result> ready;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Bounded wait: a stop request raises no notification.
        changed_.wait_for(lock, std::chrono::milliseconds(50), [&] {
          return done_.count(nextWrite) || (!eof && nextRead - nextWrite < ahead) ||
                 (eof && nextWrite == nextRead) || Stopped(cb_);
        });
        // Takes the unbroken row of results from nextWrite on: with 3, 4 and 6 finished and 3 due,
        // it takes 3 and 4, and 6 stays until 5 arrives. The callbacks run after the lock is
        // released, so slow writing does not hold up the workers.
        for (auto it = done_.find(nextWrite); it != done_.end(); it = done_.find(nextWrite)) {
          ready.push_back(std::move(it->second));
          done_.erase(it);
          ++nextWrite;
        }
      }
      for (Result& r : ready) {
        // Results are looked at in chunk order, so the error reported is that of the earliest
        // failed chunk, and the text before it has already been handed over.
        if (r.skipped || !r.text.ok) {
          run.stopped = r.skipped || Stopped(cb_);
          run.error = run.stopped ? "stopped" : r.text.error;
          return run;
        }
        if (!HandOver(cb_, r.text, r.firstByte, r.bytes)) {
          run.error = "the recognised text could not be written";
          return run;
        }
        ++run.chunks;
        bytesDone += r.bytes;
        if (cb_.progress) cb_.progress(bytesDone);
      }
      if (Stopped(cb_)) {
        run.stopped = true;
        run.error = "stopped";
        return run;
      }
      if (eof && nextWrite == nextRead) break;
      if (!eof && nextRead - nextWrite < ahead) {
        if (!ReadChunk(in, chunkBytes, chunk, &readFailed)) {
          // Earlier chunks may still be in work; the loop goes on until nextWrite has caught up
          // with nextRead.
          eof = true;
          continue;
        }
        const int64_t firstByte = bytesRead;
        bytesRead += static_cast<int64_t>(chunk.size());
        {
          std::lock_guard<std::mutex> lock(mutex_);
          todo_.push_back(Job{nextRead++, firstByte, std::move(chunk)});
        }
        changed_.notify_all();
        chunk = {};
      }
    }
    if (readFailed) {
      run.error = "the decoded audio could not be read back";
      return run;
    }
    run.ok = true;
    return run;
  }

  IChunkRecognizer& recognizer_;
  const RecognitionCallbacks& cb_;
  const int workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> todo_;
  std::map<int64_t, Result> done_;
  bool quit_ = false;
};

}  // namespace

// At 32,000 bytes a second, a 25-second recording is one chunk, while one of 26 seconds (832,000
// bytes) becomes 320,000, 320,000 and 192,000 bytes.
size_t ChunkBytesFor(int durationSeconds) { return durationSeconds <= 25 ? 800000 : 320000; }

RecognitionRun RecognizeInOrder(const std::string& pcmPath, size_t chunkBytes, IChunkRecognizer& recognizer,
                                const RecognitionCallbacks& callbacks) {
  RecognitionRun run;
  File in(std::fopen(pcmPath.c_str(), "rb"));
  if (!in) {
    run.error = "the decoded audio could not be read back";
    return run;
  }
  if (recognizer.Parallelism() <= 1) return Sequential(in.get(), chunkBytes, recognizer, callbacks);
  ParallelRun parallel(recognizer, callbacks);
  return parallel.Run(in.get(), chunkBytes);
}

}  // namespace vl
