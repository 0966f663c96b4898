#pragma once
// Writes appended bytes to a file descriptor on a thread of its own, so the
// step producing them (decoding, resampling) does not also pay for the
// kernel's side of the write. Memory stays fixed: at most four buffers of
// 1 MiB; the producer waits when the writer falls behind. Without a thread
// (none could be started) it writes in the caller's thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vl {

class BackgroundWriter {
 public:
  // The descriptor stays the caller's; it must stay open until Drain()
  // returned or the writer is gone.
  explicit BackgroundWriter(int fd);
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Queues a copy of the bytes; false once any write has failed.
  bool Append(const void* data, size_t bytes);
  // Writes out everything appended so far and waits for it; true when every
  // byte reached the descriptor.
  bool Drain();
  // errno of the first failed write; 0 while none failed.
  int error();

 private:
  using Buffer = std::vector<unsigned char>;
  void Hand();
  void Loop();

  int fd_;
  Buffer filling_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Buffer> queue_;
  std::vector<Buffer> spare_;
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool threaded_ = false;
  std::thread thread_;
};

}  // namespace vl
