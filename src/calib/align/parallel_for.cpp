// The OpenMP runtime is not instrumented, so the thread sanitizer sees neither the start nor the end of a region. Both
// are announced to it here, which keeps the bodies under its watch where a suppression would hide their races too.
#include "calib/align/parallel_for.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace zeph {
namespace {

/// What a thread did before `leave` happens before what another does after `enter`.
struct Handover {
#ifdef __SANITIZE_THREAD__
  void leave() { __tsan_release(this); }
  void enter() { __tsan_acquire(this); }
#else
  void leave() {}
  void enter() {}
#endif
};

}  // namespace

// Unwatched, since the workers read the region's shared variables before they can announce anything.
[[gnu::no_sanitize_thread]] void EdgeMatch_ParallelFor(int threads, int count, TaskBody body) {
  Handover start, end;
  start.leave();
#pragma omp parallel num_threads(threads)
  {
    start.enter();
#pragma omp for schedule(static) nowait
    for (int index = 0; index < count; ++index) body(index);
    end.leave();
  }
  end.enter();
}

}  // namespace zeph
