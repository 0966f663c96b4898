#pragma once
// Recognising one chunk of 16000 Hz mono 16-bit PCM. The jobs cut a
// recording into chunks and hand them to whichever recognizer the program
// chose: the speech service through its client, or local recognizer
// instances.
#include <functional>
#include <string>
#include <vector>

namespace vl {

// The text of a chunk, or why the item ends (the notice, if any, has been
// shown already).
// A stretch of a chunk's text with its time, in seconds from the chunk's
// first sample.
// A word of it, where the recognizer places words in time.
struct TimedWord {
  double start = 0;
  double end = 0;
  std::string text;          // without the spaces around it
  double probability = -1;   // how sure the recognizer is, 0..1; -1 unknown
};

struct TimedText {
  double start = 0;
  double end = 0;
  std::string text;
  std::vector<TimedWord> words{};  // in order; empty when not known
};

// The language a recognizer heard, and how sure it was (0..1).
struct HeardLanguage {
  std::string language;  // "" when it could not tell (no speech, or a recognizer that cannot)
  double probability = 0;
};

struct ChunkText {
  bool ok = false;
  std::string text;
  std::string error;  // plain words for the user
  bool stopped = false;  // a stop request ended it before its end
  // Where the recognizer knows them (Whisper's timestamps), the times of
  // the text's parts; empty otherwise, and the chunk's own span serves.
  std::vector<TimedText> segments;
  // Where the recognizer can tell (Whisper), the language it heard in the
  // chunk's first stretch of speech, whichever language it read it in.
  HeardLanguage heard;
  std::string language;  // the language recognised in, where the recognizer says
};

class IChunkRecognizer {
 public:
  virtual ~IChunkRecognizer() = default;
  // How many chunks may be recognised at once; Recognize is safe to call
  // from that many threads.
  virtual int Parallelism() const = 0;
  virtual ChunkText Recognize(const std::vector<unsigned char>& pcm) = 0;
  // The same, with a stop request polled while the chunk is worked on: a
  // recognizer that can give up mid-chunk does so (stopped set) instead of
  // finishing audio nobody waits for. Others just recognise the chunk.
  virtual ChunkText RecognizeUnlessStopped(const std::vector<unsigned char>& pcm,
                                           const std::function<bool()>& stopRequested) {
    (void)stopRequested;
    return Recognize(pcm);
  }
  // The recognizer for recordings in this language ("zh", "en", ...;
  // "auto": one that finds the language itself): itself unless it holds
  // one per language. One for a language it does not cover
  // fails every chunk with the reason and what would fix it.
  virtual IChunkRecognizer& ForLanguage(const std::string& language) {
    (void)language;
    return *this;
  }
  // The language of the first stretch of speech in pcm (the start of a
  // recording, a few windows long), for recognising the whole recording in
  // it; empty where the recognizer cannot tell.
  virtual HeardLanguage GuessLanguage(const std::vector<unsigned char>& pcm,
                                      const std::function<bool()>& stopRequested) {
    (void)pcm;
    (void)stopRequested;
    return {};
  }
  // Asks for each part's words with their times (subtitles cut from words
  // cost a recognizer such as Whisper a second pass); off by default.
  virtual void SetWordTimes(bool wanted) { (void)wanted; }
  // The longest chunk it reads well; long recordings are cut at pauses
  // into chunks no longer than this.
  virtual double LongestChunkSeconds() const { return 10.0; }
};

}  // namespace vl
