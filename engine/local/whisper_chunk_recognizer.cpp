/*
 * Turns 16-bit PCM chunks into text, timed segments and words through a Whisper model. A
 * recognizer asks its shared slot for the pool, which loads the model on first use, converts the
 * bytes to floats and leases one decoding state for the call. A StopWatcher thread runs alongside
 * and raises the flag that the decoder is given. The result is then trimmed, emptied of blank
 * segments, and its word pieces are joined for the reader.
 */
#include "engine/local/whisper_chunk_recognizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <thread>

#include "model/stopped_chunk.h"
#include "engine/local/whisper/whisper_pool.h"

namespace vl {

const char kSimplifiedChinesePrompt[] = "以下是普通话的句子。";

namespace {

// Turns a polled stop request into the flag the decoder checks between
// steps, for as long as it lives.
class StopWatcher {
 public:
  // Without a stop function no thread starts, the flag stays false and the destructor has nothing
  // to join.
  explicit StopWatcher(const std::function<bool()>& stopRequested) {
    if (!stopRequested) return;
    thread_ = std::thread([this, stopRequested] {
      // The lock is held except while waiting, also during stopRequested(), so the destructor
      // cannot set done_ between the loop's test and the wait and have its wake-up missed.
      std::unique_lock<std::mutex> lock(mutex_);
      while (!done_) {
        if (stopRequested()) {
          flag_ = true;
          return;
        }
        wake_.wait_for(lock, std::chrono::milliseconds(20));
      }
    });
  }
  ~StopWatcher() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    // Ends the wait at once, so a finished chunk does not sit out the rest of the 20 ms.
    wake_.notify_all();
    thread_.join();
  }
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;

  const std::atomic<bool>* flag() const { return &flag_; }

 private:
  std::atomic<bool> flag_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// At most this many windows are read for the language: a recording that
// starts with minutes of music is read in the main language instead.
constexpr int kLanguageWindows = 4;

// Samples are little-endian and an odd last byte is dropped. The cast to int16_t restores the
// sign: bytes 00 80 give -32768, thus -1.0.
std::vector<float> Samples(const std::vector<unsigned char>& pcm) {
  std::vector<float> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8))) / 32768.0f;
  return samples;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The words as a reader sees them: a piece the model wrote without a space
// before it ("-disposed" after "ill") belongs to the word before, except in
// scripts written without spaces.
std::vector<TimedWord> ReadersWords(const std::vector<WhisperWord>& words) {
  std::vector<TimedWord> out;
  std::vector<int> pieces;
  for (const WhisperWord& w : words) {
    const std::string text = Trimmed(w.text);
    if (text.empty()) continue;
    // Bytes from 0x80 up begin a non-ASCII character, so Chinese characters, which carry no space,
    // stay separate words.
    const bool joins = !out.empty() && w.text[0] != ' ' && static_cast<unsigned char>(w.text[0]) < 0x80;
    if (!joins) {
      out.push_back(TimedWord{w.t0, w.t1, text, w.probability});
      pieces.push_back(1);
      continue;
    }
    TimedWord& last = out.back();
    last.text += text;
    last.end = std::max(last.end, w.t1);
    // A running mean weighted by the pieces so far: 0.9 then 0.6 gives 0.75, and a third piece of
    // 0.3 gives (0.75 * 2 + 0.3) / 3 = 0.6.
    last.probability = (last.probability * pieces.back() + w.probability) / (pieces.back() + 1);
    ++pieces.back();
  }
  return out;
}

}  // namespace

WhisperModelSlot::WhisperModelSlot(std::string folder, std::string name, size_t states)
    : folder_(std::move(folder)), name_(std::move(name)), states_(states > 0 ? states : 1) {}

// Defined here because the header only declares WhisperPool, and unique_ptr needs the complete
// type to delete it.
WhisperModelSlot::~WhisperModelSlot() = default;

WhisperPool* WhisperModelSlot::Pool(std::string* why) {
  // Callers arriving during the load wait for it. A failed load is remembered as well: later calls
  // get the same reason without another attempt.
  std::call_once(once_, [this] {
    WhisperLoadResult loaded = WhisperModel::Load(folder_);
    if (!loaded.model) {
      reason_ = "the speech model " + name_ + " could not be loaded: " + loaded.reason;
      return;
    }
    pool_ = std::make_unique<WhisperPool>(std::move(loaded.model), states_);
  });
  if (!pool_ && why) *why = reason_;
  return pool_.get();
}

WhisperChunkRecognizer::WhisperChunkRecognizer(std::shared_ptr<WhisperModelSlot> model, std::string language,
                                               int states, int threads, int beams)
    : model_(std::move(model)), language_(std::move(language)), states_(states > 0 ? states : 1),
      threads_(threads > 0 ? threads : 1), beams_(beams > 0 ? beams : 1) {}

ChunkText WhisperChunkRecognizer::Recognize(const std::vector<unsigned char>& pcm) {
  return RecognizeUnlessStopped(pcm, {});
}

ChunkText WhisperChunkRecognizer::RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                                         const std::function<bool()>& stopRequested) {
  // Asked before Pool(), so a chunk already stopped does not set off the model load.
  if (StopAlreadyRequested(stopRequested)) return StoppedChunk();
  ChunkText out;
  WhisperPool* pool = model_->Pool(&out.error);
  if (!pool) return out;
  const std::vector<float> samples = Samples(pcm);
  WhisperParams params;
  params.language = language_;
  params.threads = threads_;
  params.beamSize = beams_;
  params.wordTimes = wordTimes_;
  if (language_ == "zh") params.prompt = kSimplifiedChinesePrompt;
  // Declared before the lease, so it is destroyed after it: the flag that params points to
  // outlives the state's use of it.
  StopWatcher watcher(stopRequested);
  params.stop = watcher.flag();
  WhisperPool::Lease state = pool->Acquire();
  const WhisperTranscript t = state->Transcribe(samples.data(), samples.size(), params);
  // Tested before t.ok, so a stop takes precedence over a failure and also over a transcript that
  // finished just before it.
  if (watcher.flag()->load()) return StoppedChunk();
  if (!t.ok) {
    out.error = "the local speech recognizer failed on this recording: " + t.reason;
    return out;
  }
  out.ok = true;
  out.heard = HeardLanguage{t.heard, t.heardProbability};
  out.text = Trimmed(t.text);
  out.language = t.language;
  for (const WhisperSegment& s : t.segments) {
    const std::string text = Trimmed(s.text);
    if (text.empty()) continue;
    out.segments.push_back(TimedText{s.t0, s.t1, text, ReadersWords(s.words)});
  }
  return out;
}

HeardLanguage WhisperChunkRecognizer::GuessLanguage(const std::vector<unsigned char>& pcm,
                                                    const std::function<bool()>& stopRequested) {
  if (StopAlreadyRequested(stopRequested)) return {};
  // No reason is asked for: a model that does not load yields a default HeardLanguage, as an early
  // stop does.
  WhisperPool* pool = model_->Pool(nullptr);
  if (!pool) return {};
  const std::vector<float> samples = Samples(pcm);
  WhisperParams params;
  params.threads = threads_;
  StopWatcher watcher(stopRequested);
  params.stop = watcher.flag();
  WhisperPool::Lease state = pool->Acquire();
  const WhisperLanguageGuess g = state->GuessLanguage(samples.data(), samples.size(), params, kLanguageWindows);
  return HeardLanguage{g.language, g.probability};
}

}  // namespace vl
