#pragma once
// The result of an audio step: success, or the reason it failed in plain
// words ("the disk holding /x is full", "no audio could be decoded from
// a.mp3"), so the job that called it can tell the user what happened.
#include <string>
#include <utility>

namespace vl {

class AudioStatus {
 public:
  AudioStatus() = default;  // success
  static AudioStatus Fail(std::string reason) {
    AudioStatus s;
    s.reason_ = reason.empty() ? "the audio step failed" : std::move(reason);
    return s;
  }

  bool ok() const { return reason_.empty(); }
  explicit operator bool() const { return ok(); }
  // "" on success.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace vl
