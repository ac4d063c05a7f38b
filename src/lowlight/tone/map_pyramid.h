// Multi-scale smoothing of maps of non-negative 16-bit values. Weights count in 1/1024; borders are replicated.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The weight that a level keeps of its own values, from the coarsest blend to the finest.
class MapWeights {
 public:
  /// All in percent. The weight decays from `first`; the decay itself falls by `decayStep` a level to `leastDecay`.
  constexpr MapWeights(int first, int decay, int leastDecay, int decayStep)
      : weight_((1024 * first + 50) / 100), decay_(decay), leastDecay_(leastDecay), decayStep_(decayStep) {}

  int current() const { return weight_; }
  void advance() {
    weight_ = (decay_ * weight_ + 50) / 100;
    decay_ = std::max(decay_ - decayStep_, leastDecay_);
  }

 private:
  int weight_, decay_, leastDecay_, decayStep_;
};

/// Reduces `src` until a side is 1, then blends each level into the next finer one, the last into `dst`, which may be
/// `src`. A map with a side below 2 leaves `dst` unwritten. `finalWeight` receives the weight for one more blend.
Result LowLight_SmoothPyramid(MemMgr* memory, TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst,
                              MapWeights weights, int* finalWeight = nullptr);

/// Rounded means of 2 x 2 values of a map at least 2 wide. An odd last column is averaged with the one before it, an
/// odd last row with itself.
Result LowLight_PyrDown2x2(TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst);

/// Blends the 1-2-1 filtered `coarse`, each value serving 2 x 2, with `fine` into `dst`, which may be `fine`.
Result LowLight_PyrBlend(MemMgr* memory, TaskPool* pool, ConstView<int16_t> coarse, ConstView<int16_t> fine,
                         View<int16_t> dst, int fineWeight);

/// Blends the 1-2-1 filtered `smooth` into `own`, and leaves in `smooth` the deviation of each value from its blend. A
/// map of one row is left as it is.
Result LowLight_PyrBlendFinal(MemMgr* memory, TaskPool* pool, View<int16_t> smooth, View<int16_t> own, int ownWeight);

/// About the root of 256^2 + (a - b)^2, up to 5798. `out` may be `a`.
void LowLight_DeviationRow(const int16_t* a, const int16_t* b, int count, int16_t* out);

}  // namespace zeph
