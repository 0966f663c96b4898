#include "engine/local/recognizer_pool.h"

#include "engine/local/recognizer_budget.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace vl {

RecognizerPool::RecognizerPool(const RecognizerModel& model, size_t maxInstances)
    : model_(model), max_(maxInstances) {
  // Each decoder holds about 100 MB of model; more decoders than cores
  // gain nothing, more than half the available memory holds would make
  // the machine swap, and past eight the memory outweighs the gain.
  if (max_ == 0) max_ = std::min(DefaultRecognizerCount(), kDefaultMaxInstances);
}

RecognizerPool::~RecognizerPool() {
  // A decoder's model is freed in many small pieces, tens of milliseconds
  // each: one after another, fifteen of them kept a stopped run from
  // ending for half a second. Each goes on a thread of its own.
  std::vector<std::thread> freeing;
  for (std::unique_ptr<LocalRecognizer>& r : all_) {
    try {
      freeing.emplace_back([owned = std::move(r)]() mutable { owned.reset(); });
    } catch (const std::system_error&) {
      r.reset();  // no thread to be had: freed here
    }
  }
  for (std::thread& t : freeing) t.join();
}

size_t RecognizerPool::created() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_.size();
}

RecognizerPool::Lease RecognizerPool::Acquire(const std::function<bool()>& stopRequested) {
  std::unique_lock<std::mutex> lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty() || all_.size() + loading_ < max_; });
  if (!idle_.empty()) {
    LocalRecognizer* r = idle_.back();
    idle_.pop_back();
    return Lease(this, r);
  }
  // Load outside the lock: it takes a while and others may finish meanwhile.
  ++loading_;
  lock.unlock();
  std::unique_ptr<LocalRecognizer> fresh;
  {
    std::lock_guard<std::mutex> turn(loadTurn_);
    // A load takes a good part of a second; a stop that came while this
    // one waited its turn ends here instead.
    if (!stopRequested || !stopRequested()) fresh = std::make_unique<LocalRecognizer>(model_);
  }
  lock.lock();
  --loading_;
  if (!fresh || !fresh->ready()) {
    available_.notify_one();
    return Lease();
  }
  LocalRecognizer* r = fresh.get();
  all_.push_back(std::move(fresh));
  return Lease(this, r);
}

void RecognizerPool::GiveBack(LocalRecognizer* r) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(r);
  }
  available_.notify_one();
}

}  // namespace vl
