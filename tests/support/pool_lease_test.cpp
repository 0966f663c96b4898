/*
 * Checks that a lease hands its item back to the pool exactly once, at destruction or when it is
 * overwritten, wherever moves have taken it. A moved-from or empty lease returns nothing.
 */
#include "support/pool_lease.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Two items handed out on request; what comes back is recorded in order.
class TwoItemPool {
 public:
  using Lease = vl::PoolLease<TwoItemPool, int>;
  Lease Take(int i) { return Lease(this, &items_[i]); }
  Lease Nothing() { return Lease(this, nullptr); }
  std::vector<int> returned;

 private:
  // GiveBack is private, so the lease needs this to return its item.
  friend Lease;
  void GiveBack(int* item) { returned.push_back(*item); }
  int items_[2] = {10, 20};
};

TEST(PoolLease, GivesItsItemBackOnceWhereverItWasMoved) {
  // Declared outside the leases' scope, the pool outlives them, so their return still finds it and
  // can be checked afterwards.
  TwoItemPool pool;
  {
    TwoItemPool::Lease a = pool.Take(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, 10);
    TwoItemPool::Lease b(std::move(a));
    EXPECT_FALSE(a);
    TwoItemPool::Lease c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(pool.returned.empty()) << "nothing comes back while a lease holds it";
    TwoItemPool::Lease& same = c;
    // If the old item were given back without regard to self-assignment, c would end up empty
    // here.
    c = std::move(same);
    EXPECT_TRUE(c) << "a lease moved onto itself keeps its item";
  }
  EXPECT_EQ(pool.returned, std::vector<int>{10});
}

TEST(PoolLease, OverwritingALeaseGivesTheOldItemBackFirst) {
  TwoItemPool pool;
  TwoItemPool::Lease a = pool.Take(0);
  a = pool.Take(1);
  EXPECT_EQ(pool.returned, std::vector<int>{10});
  EXPECT_EQ(*a, 20);
  a = TwoItemPool::Lease();
  EXPECT_EQ(pool.returned, (std::vector<int>{10, 20}));
  EXPECT_FALSE(a);
}

TEST(PoolLease, AnEmptyLeaseGivesNothingBack) {
  TwoItemPool pool;
  {
    TwoItemPool::Lease none = pool.Nothing();
    EXPECT_FALSE(none);
    TwoItemPool::Lease unset;
  }
  EXPECT_TRUE(pool.returned.empty());
}

}  // namespace
