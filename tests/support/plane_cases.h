// The situations in which a plane operation tends to go wrong.
#pragma once

#include "base/task_pool.h"
#include "support/images.h"

namespace zeph::test {

/// Calls check(pool, src, dst) with and without a pool, on random planes from one pixel to several vectors wide, and
/// expects the padding of `dst` to survive.
template <typename Check>
void ForEachPlaneCase(const Check& check) {
  const Owned<TaskPool> workers = TaskPool_CreateOwned(3);
  for (const Size size : {Size{1, 1}, {1, 9}, {9, 1}, {2, 3}, {7, 5}, {131, 43}}) {
    for (TaskPool* pool : {static_cast<TaskPool*>(nullptr), workers.get()}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << (pool ? " with a pool" : ""));
      const TestPlane<uint8_t> src = RandomPlane(size.width, size.height, 1);
      const TestPlane<uint8_t> dst(size.width, size.height, 3);
      check(pool, src.view(), dst.view());
      EXPECT_TRUE(dst.paddingIntact());
    }
  }
}

/// Succeeds when every pixel equals expected(x, y).
template <typename T, typename Expected>
testing::AssertionResult FollowsRule(const View<T>& plane, const Expected& expected) {
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const int actual = plane.at(x, y), wanted = expected(x, y);
      if (actual != wanted)
        return testing::AssertionFailure() << actual << " for " << wanted << " at " << x << ", " << y;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace zeph::test
