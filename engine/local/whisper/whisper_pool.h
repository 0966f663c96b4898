#pragma once
// A bounded set of WhisperState objects over one shared WhisperModel, for
// requests on several threads: a caller holds one state exclusively for
// the length of a lease. States are made when first needed (each holds
// its decoder's caches, 25 MB for tiny to 150 MB for small).
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/local/whisper/whisper_transcribe.h"
#include "support/pool_lease.h"

namespace vl {

class WhisperPool {
 public:
  using Lease = PoolLease<WhisperPool, WhisperState>;

  // maxStates is at least 1.
  WhisperPool(std::shared_ptr<const WhisperModel> model, size_t maxStates);
  WhisperPool(const WhisperPool&) = delete;
  WhisperPool& operator=(const WhisperPool&) = delete;

  // Any thread. Waits for a free state; the lease must not outlive the pool.
  Lease Acquire();

  const WhisperModel& model() const { return *model_; }
  size_t created() const;

 private:
  friend Lease;
  void GiveBack(WhisperState* s);

  std::shared_ptr<const WhisperModel> model_;
  size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<WhisperState>> all_;
  std::vector<WhisperState*> idle_;
};

}  // namespace vl
