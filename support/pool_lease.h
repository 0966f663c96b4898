#pragma once
// One item of a pool, held exclusively for as long as its lease lives: the
// lease gives it back when it goes away or is overwritten, exactly once,
// whichever way it was moved in between.
#include <utility>

namespace vl {

// Pool makes the leases that hold an item and takes it back through
// Pool::GiveBack(T*) (which may be private if Pool befriends the lease).
// A lease must not outlive its pool.
template <typename Pool, typename T>
class PoolLease {
 public:
  PoolLease() = default;
  PoolLease(PoolLease&& other) noexcept
      : pool_(std::exchange(other.pool_, nullptr)), item_(std::exchange(other.item_, nullptr)) {}
  PoolLease& operator=(PoolLease&& other) noexcept {
    if (this != &other) {
      Release();
      pool_ = std::exchange(other.pool_, nullptr);
      item_ = std::exchange(other.item_, nullptr);
    }
    return *this;
  }
  ~PoolLease() { Release(); }
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;

  // Empty when the pool had none to give (one that could not be loaded).
  explicit operator bool() const { return item_ != nullptr; }
  T* operator->() const { return item_; }
  T& operator*() const { return *item_; }

 private:
  friend Pool;
  PoolLease(Pool* pool, T* item) : pool_(pool), item_(item) {}
  void Release() {
    if (pool_ && item_) pool_->GiveBack(item_);
    pool_ = nullptr;
    item_ = nullptr;
  }

  Pool* pool_ = nullptr;
  T* item_ = nullptr;
};

}  // namespace vl
