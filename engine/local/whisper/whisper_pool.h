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

namespace vl {

class WhisperPool {
 public:
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    explicit operator bool() const { return state_ != nullptr; }
    WhisperState* operator->() const { return state_; }
    WhisperState& operator*() const { return *state_; }

   private:
    friend class WhisperPool;
    Lease(WhisperPool* pool, WhisperState* s) : pool_(pool), state_(s) {}
    void Release();
    WhisperPool* pool_ = nullptr;
    WhisperState* state_ = nullptr;
  };

  // maxStates is at least 1.
  WhisperPool(std::shared_ptr<const WhisperModel> model, size_t maxStates);
  WhisperPool(const WhisperPool&) = delete;
  WhisperPool& operator=(const WhisperPool&) = delete;

  // Any thread. Waits for a free state; the lease must not outlive the pool.
  Lease Acquire();

  const WhisperModel& model() const { return *model_; }
  size_t created() const;

 private:
  void GiveBack(WhisperState* s);

  std::shared_ptr<const WhisperModel> model_;
  size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<WhisperState>> all_;
  std::vector<WhisperState*> idle_;
};

}  // namespace vl
