#pragma once
// Opening outside recordings through FFmpeg, limited to what the program
// reads: local files in the mp3, wav or amr containers. A playlist or any
// other container renamed to .mp3 is refused instead of being followed.
#include <cstdint>
#include <string>

struct AVFormatContext;

namespace vl {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the path as a local file with only the mp3, wav and amr demuxers
  // allowed and reads the stream information. False when any step fails;
  // the object is then closed.
  bool Open(const std::string& path);
  void Close();
  // Why Open failed, in plain words naming the file.
  std::string FailureReason() const;

  AVFormatContext* context() const { return ctx_; }
  // The best audio stream whose rate and channel count are usable and for
  // which a decoder exists; -1 when there is none.
  int AudioStreamIndex() const;

 private:
  AVFormatContext* ctx_ = nullptr;
  std::string path_;
  int errno_ = 0;  // a system error of the open, 0 when the content was the problem
};

// Whole seconds of audio in the file, truncated. The container's own claim is
// never taken on trust: PCM durations are bounded by the bytes present, other
// codecs are measured by reading their packets. False when the file cannot be
// opened or holds no readable audio.
bool ProbeAudioDuration(const std::string& path, int64_t* seconds);
// The same length in microseconds, for a duration shown with decimals.
bool ProbeAudioMicroseconds(const std::string& path, int64_t* microseconds);

// Makes FFmpeg keep quiet about damaged input; the callers report failures
// themselves. Safe to call from any thread, any number of times.
void QuietFfmpegLog();

}  // namespace vl
