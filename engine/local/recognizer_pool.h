#pragma once
// A bounded set of LocalRecognizer instances for parallel recognition in one
// process. Each instance loads the model once, when it is first needed, and
// is kept for the pool's lifetime; a caller holds one instance exclusively
// for the length of a lease.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
  // Why the last empty lease was empty when it was for want of memory
  // ("not enough memory for another speech recognizer: ..."); "" otherwise.
  std::string LoadProblem() const;
  // Instances loaded so far.
  size_t created() const;

 private:
  friend Lease;
  void GiveBack(LocalRecognizer* r);
  // Loads one instance when its turn comes; null after a stop, or with
  // *noRoom when the memory does not hold one more.
  std::unique_ptr<LocalRecognizer> LoadInTurn(const std::function<bool()>& stopRequested, std::string* noRoom);

  RecognizerModel model_;
  size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<LocalRecognizer>> all_;
  std::vector<LocalRecognizer*> idle_;
  size_t loading_ = 0;
  // Fewer than max_ once the memory held no more; the loaded ones serve.
  size_t roomFor_ = SIZE_MAX;
  std::string loadProblem_;
  std::mutex loadTurn_;  // one model load at a time, outside mutex_
  // What a load is expected to map: the footprint, or twice what one
  // load was seen to map (decoding grows it), whichever is more. Under
  // loadTurn_.
  uint64_t needBytes_;
  size_t loaded_ = 0;  // under loadTurn_
  // What one decoder may map while it decodes a chunk (its search and
  // lattice, a thread's allocator arena), kept free for each loaded one.
  static constexpr uint64_t kDecodingReserveBytes = 64ull << 20;
};

}  // namespace vl
