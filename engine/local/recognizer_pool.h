#pragma once
// A bounded set of LocalRecognizer instances for parallel recognition in one
// process. Each instance loads the model once, when it is first needed, and
// is kept for the pool's lifetime; a caller holds one instance exclusively
// for the length of a lease.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/local/local_recognizer.h"
#include "support/pool_lease.h"

namespace vl {

class RecognizerPool {
 public:
  // Empty when the model could not be loaded.
  using Lease = PoolLease<RecognizerPool, LocalRecognizer>;

  static constexpr size_t kDefaultMaxInstances = 8;

  // maxInstances 0 = one per hardware thread, as many as half the available
  // memory holds (DefaultRecognizerCount), at most kDefaultMaxInstances.
  explicit RecognizerPool(const RecognizerModel& model = RecognizerModel(), size_t maxInstances = 0);
  // Frees the instances side by side.
  ~RecognizerPool();
  RecognizerPool(const RecognizerPool&) = delete;
  RecognizerPool& operator=(const RecognizerPool&) = delete;

  // Waits for a free instance (creating one while fewer than the maximum
  // exist). The lease gives it back when it goes away; it must not outlive
  // the pool. Loads take turns, and each waits for its turn: a stop
  // requested by then (stopRequested, when set) loads nothing and gives an
  // empty lease, so a stop never waits for a queue of model loads.
  Lease Acquire(const std::function<bool()>& stopRequested = {});

  size_t maxInstances() const { return max_; }
  // Instances loaded so far.
  size_t created() const;

 private:
  friend Lease;
  void GiveBack(LocalRecognizer* r);

  RecognizerModel model_;
  size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<LocalRecognizer>> all_;
  std::vector<LocalRecognizer*> idle_;
  size_t loading_ = 0;
  std::mutex loadTurn_;  // one model load at a time, outside mutex_
};

}  // namespace vl
