/*
 * Acquire lends out an idle state, else builds one while under the limit, else waits until
 * GiveBack returns one.
 */
#include "engine/local/whisper/whisper_pool.h"

#include <algorithm>
#include <utility>

namespace vl {

// A limit of 0 becomes 1, since with 0 Acquire would wait forever.
WhisperPool::WhisperPool(std::shared_ptr<const WhisperModel> model, size_t maxStates)
    : model_(std::move(model)), max_(std::max<size_t>(1, maxStates)) {}

size_t WhisperPool::created() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_.size();
}

WhisperPool::Lease WhisperPool::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty() || all_.size() < max_; });
  if (!idle_.empty()) {
    WhisperState* s = idle_.back();
    idle_.pop_back();
    return Lease(this, s);
  }
  // Growing all_ moves only the owning pointers, so states already leased keep their addresses.
  all_.push_back(std::make_unique<WhisperState>(model_));
  return Lease(this, all_.back().get());
}

void WhisperPool::GiveBack(WhisperState* s) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(s);
  }
  // Notified after unlocking, so the woken thread does not run into a mutex still held here.
  available_.notify_one();
}

}  // namespace vl
