/*
 * Carries bytes from a producer to a descriptor in whole buffers that circulate: Append fills one,
 * Hand queues it, Loop writes it and puts it among the spares for Hand to reuse. filling_ is used
 * without the lock, so Append and Drain belong to one thread; with the worker running, the queue,
 * spares and flags are shared under mu_. Call Drain before destruction, because the destructor
 * only lets the worker finish what is already queued.
 */
#include "audio/background_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/write_all.h"

namespace vl {

namespace {
constexpr size_t kBufferBytes = 1 << 20;
// Two queued, one being filled and one being written make at most four buffers.
constexpr size_t kMaxQueued = 2;
}  // namespace

BackgroundWriter::BackgroundWriter(int fd) : fd_(fd) {
  filling_.reserve(kBufferBytes);
  try {
    thread_ = std::thread([this] { Loop(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    threaded_ = false;
  }
}

BackgroundWriter::~BackgroundWriter() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

bool BackgroundWriter::Append(const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    // Appending 2.5 MiB to an empty buffer hands on two full ones and leaves 0.5 MiB here.
    size_t room = kBufferBytes - filling_.size();
    size_t n = bytes < room ? bytes : room;
    filling_.insert(filling_.end(), p, p + n);
    p += n;
    bytes -= n;
    if (filling_.size() == kBufferBytes) Hand();
  }
  std::lock_guard<std::mutex> lock(mu_);
  return !failed_;
}

// Passes the full buffer on and starts a fresh one.
void BackgroundWriter::Hand() {
  if (filling_.empty()) return;
  if (!threaded_) {
    if (!failed_ && !WriteAll(fd_, filling_.data(), filling_.size())) {
      failed_ = true;
      error_ = errno;
    }
    filling_.clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
  queue_.push_back(std::move(filling_));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    filling_ = Buffer();
    filling_.reserve(kBufferBytes);
  }
  filling_.clear();
  lock.unlock();
  cv_.notify_all();
}

void BackgroundWriter::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    Buffer buf = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // After a failure, buffers are still taken but not written, so a producer waiting in Hand gets
    // on and no bytes land after the gap.
    bool skip = failed_;
    lock.unlock();
    bool ok = skip || WriteAll(fd_, buf.data(), buf.size());
    // Saved before locking, which may change errno.
    const int err = ok ? 0 : errno;
    lock.lock();
    busy_ = false;
    if (!ok && !failed_) error_ = err;
    if (!ok) failed_ = true;
    buf.clear();
    spare_.push_back(std::move(buf));
    cv_.notify_all();
  }
}

bool BackgroundWriter::Drain() {
  Hand();
  std::unique_lock<std::mutex> lock(mu_);
  // An empty queue is not enough: Loop takes a buffer off it before writing, and busy_ covers that
  // time.
  cv_.wait(lock, [this] { return queue_.empty() && !busy_; });
  return !failed_;
}

int BackgroundWriter::error() {
  std::lock_guard<std::mutex> lock(mu_);
  return error_;
}

}  // namespace vl
