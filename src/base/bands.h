// The one way in which work is spread over threads. A body returns a Result or nothing; an exception in it becomes a
// code. No task outlives its call, so bodies may capture by reference. A body must not use the pool that it runs on.
#pragma once

#include <type_traits>

#include "base/geometry.h"
#include "base/numeric.h"
#include "base/result.h"
#include "base/task_pool.h"

namespace zeph {

inline constexpr int kDefaultBands = 8;
inline constexpr int kMaxBands = 16;

/// A borrowed `body(index)`.
class TaskBody {
 public:
  template <typename Body>
  TaskBody(const Body& body)
      : body_(&body), call_([](const void* erased, int index) {
          return CatchAsResult([&] { return (*static_cast<const Body*>(erased))(index); });
        }) {}

  Result operator()(int index) const { return call_(body_, index); }

 private:
  const void* body_;
  Result (*call_)(const void*, int);
};

/// Runs body(0) ... body(count - 1) on the pool, started in that order, and waits for all. Without a pool, and for a
/// task that the pool refuses, the calling thread does the work. Returns the failure with the lowest index.
Result RunTasks(TaskPool* pool, int count, TaskBody body);

/// As RunTasks, with a new thread for each index (for at most kMaxBands at a time).
Result RunThreads(int count, TaskBody body);

/// Band `index` of `count`: each has rows / count rows, rounded down to a multiple of `rowMultiple`, and the last one
/// also takes the remainder.
constexpr RowRange BandRows(int rows, int count, int index, int rowMultiple = 1) {
  const int height = rows / count / rowMultiple * rowMultiple;
  return {index * height, index == count - 1 ? rows : (index + 1) * height};
}

/// Runs body(RowRange) on each non-empty band of BandRows. `bandCount` is limited to 1..kMaxBands, and never depends
/// on the number of cores. Without a pool all rows are one band.
template <typename Body>
Result RunBands(TaskPool* pool, int bandCount, int rows, const Body& body, int rowMultiple = 1) {
  const int count = pool ? Clamp(bandCount, 1, kMaxBands) : 1;
  return RunTasks(pool, count, [&](int index) -> Result {
    const RowRange band = BandRows(rows, count, index, rowMultiple);
    return band.empty() ? Result{POK} : CatchAsResult([&] { return body(band); });
  });
}

template <typename Body>
Result RunBands(TaskPool* pool, int rows, const Body& body) {
  return RunBands(pool, kDefaultBands, rows, body);
}

}  // namespace zeph
