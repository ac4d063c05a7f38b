// Threads that stay together for a series of passes, each too short to wake a sleeping worker for.
#pragma once

#include <array>
#include <atomic>
#include <thread>

#include "base/bands.h"

namespace zeph {

/// The leader hands out each pass in kParts parts. Everyone starts with a part of their own, whose data their cache
/// still holds, and then takes any that is left: so a pass never waits for a helper that has not begun.
class SolverCrew {
 public:
  static constexpr int kParts = 4;

  /// Runs lead(crew) while the pool's other workers stand by. Without a pool the calling thread does everything.
  template <typename Lead>
  static Result Run(TaskPool* pool, const Lead& lead) {
    SolverCrew crew;
    return RunTasks(pool, kParts, [&](int member) {
      if (member > 0) return crew.help(member);
      const ScopeExit dismiss([&] { crew.dismissed_ = true; });
      lead(crew);
    });
  }

  /// For the leader: runs pass(0) ... pass(kParts - 1), which cannot fail, and waits for all.
  void share(TaskBody pass) {
    pass_ = &pass;
    unfinished_ = kParts;
    for (std::atomic<bool>& part : open_) part = true;
    takeOpenParts(0);
    while (unfinished_ > 0) std::this_thread::yield();
  }

 private:
  void help(int member) {
    while (!dismissed_) {
      takeOpenParts(member);
      std::this_thread::yield();
    }
  }

  void takeOpenParts(int first) {
    for (int i = 0; i < kParts; ++i) {
      const int part = (first + i) % kParts;
      if (!open_[part] || !open_[part].exchange(false)) continue;
      (*pass_)(part);
      --unfinished_;
    }
  }

  const TaskBody* pass_ = nullptr;
  std::array<std::atomic<bool>, kParts> open_{};
  std::atomic<int> unfinished_{0};
  std::atomic<bool> dismissed_{false};
};

}  // namespace zeph
