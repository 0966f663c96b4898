#include "engine/local/recognizer_pool.h"

#include "engine/local/recognizer_budget.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace vl {

RecognizerPool::RecognizerPool(const RecognizerModel& model, size_t maxInstances)
    : model_(model), max_(maxInstances), needBytes_(kRecognizerFootprintBytes) {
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
  for (;;) {
    available_.wait(lock, [this] { return !idle_.empty() || all_.size() + loading_ < std::min(max_, roomFor_); });
    if (!idle_.empty()) {
      LocalRecognizer* r = idle_.back();
      idle_.pop_back();
      return Lease(this, r);
    }
    // Load outside the lock: it takes a while and others may finish meanwhile.
    ++loading_;
    lock.unlock();
    std::string noRoom;
    std::unique_ptr<LocalRecognizer> fresh = LoadInTurn(stopRequested, &noRoom);
    lock.lock();
    --loading_;
    available_.notify_all();
    if (!noRoom.empty()) {
      // A load in flight may still bring one; the ones loaded serve every
      // chunk, and only with none at all is the chunk refused.
      available_.wait(lock, [this] { return !all_.empty() || loading_ == 0; });
      if (!all_.empty()) {
        roomFor_ = all_.size();
        continue;
      }
      loadProblem_ = noRoom;
      return Lease();
    }
    if (!fresh || !fresh->ready()) return Lease();
    LocalRecognizer* r = fresh.get();
    all_.push_back(std::move(fresh));
    return Lease(this, r);
  }
}

std::unique_ptr<LocalRecognizer> RecognizerPool::LoadInTurn(const std::function<bool()>& stopRequested,
                                                            std::string* noRoom) {
  std::lock_guard<std::mutex> turn(loadTurn_);
  // A load takes a good part of a second; a stop that came while this one
  // waited its turn ends here instead.
  if (stopRequested && stopRequested()) return nullptr;
  // The recognizer library ends the process when an allocation fails:
  // a load goes ahead only where the memory it will map is there, and
  // what every decoder (this one too) may still take while it decodes.
  *noRoom = RecognizerRoomProblem(needBytes_ + kDecodingReserveBytes * (loaded_ + 1));
  if (!noRoom->empty()) return nullptr;
  const uint64_t before = MappedBytes();
  auto fresh = std::make_unique<LocalRecognizer>(model_);
  const uint64_t after = MappedBytes();
  if (after > before) needBytes_ = std::max(needBytes_, (after - before) * 2);
  if (fresh->ready()) ++loaded_;
  return fresh;
}

std::string RecognizerPool::LoadProblem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadProblem_;
}

void RecognizerPool::GiveBack(LocalRecognizer* r) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(r);
  }
  available_.notify_one();
}

}  // namespace vl
