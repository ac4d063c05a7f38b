// Pseudo-random numbers for robust fits, whose results must be the same on every run.
#pragma once

#include <cstdint>

namespace zeph {

/// A multiply-with-carry generator. Every instance yields the same sequence.
class RandomSource {
 public:
  /// The next value, of 29 bits.
  constexpr uint32_t next() {
    state_ = (state_ & UINT32_MAX) * kMultiplier + (state_ >> 32);
    return static_cast<uint32_t>(state_) >> 3;
  }

  /// The next value modulo `bound`, which is positive.
  constexpr int nextBelow(int bound) { return static_cast<int>(next() % static_cast<uint32_t>(bound)); }

 private:
  static constexpr uint64_t kMultiplier = 4164903690;

  uint64_t state_ = UINT64_MAX;
};

}  // namespace zeph
