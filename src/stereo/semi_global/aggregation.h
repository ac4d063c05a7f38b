// Semi-global aggregation: the sum of the four paths through each pixel, and the disparities chosen from it.
#pragma once

#include "stereo/cost/cost_volume.h"
#include "stereo/semi_global/paths.h"
#include "stereo/semi_global/selection.h"
#include "stereo/support/arms.h"

namespace zeph {

struct SgmParam {
  SgmPenalties penalties;
  bool u8Form = false;     ///< path values fit 8 bits
  bool sumFitsU8 = false;  ///< so does the sum of four; only together with u8Form
};

constexpr SgmParam SgmParam_ForCosts(const CostKindTraits& kind) {
  const int largestPathValue = kind.largestCost + kind.largePenalty;
  return {{kind.smallPenalty, kind.largePenalty}, largestPathValue < 256, largestPathValue < 64};
}

/// The sums land in `narrow` with SgmParam::sumFitsU8, else in `wide`. The operations allocate it as needed.
struct SummedVolume {
  StereoVolume<uint8_t> narrow;
  StereoVolume<uint16_t> wide;
};

/// Sums the paths through the costs' region, and writes every map but the texture (see DisparitySelector). `guide` is
/// the left view at the working size.
Result Stereo_AggregateSgmB(TaskPool* pool, MemMgr* memory, const CostVolume& costs, ConstView<uint8_t> guide,
                            const SgmParam& param, const SelectionParam& selection, SummedVolume& sums,
                            const StereoWorkingMaps& maps);
inline constexpr auto& Stereo_AggregateSgmA = Stereo_AggregateSgmB;

/// Only the sums.
Result Stereo_AggregateSgmB2(TaskPool* pool, MemMgr* memory, const CostVolume& costs, ConstView<uint8_t> guide,
                             const SgmParam& param, SummedVolume& sums);

/// Replaces the costs by their means over the support windows, then runs Stereo_AggregateSgmB.
Result Stereo_CrossThenSgmB(TaskPool* pool, CostVolume& costs, const SupportArms& arms, ConstView<uint8_t> guide,
                            const SgmParam& param, const SelectionParam& selection, SummedVolume& sums,
                            const StereoWorkingMaps& maps);

/// Builds the arms from `colour` (in `memory`), replaces the costs by their means, then runs Stereo_AggregateSgmB2.
Result Stereo_ArmsCrossThenSgmB2(TaskPool* pool, MemMgr* memory, CostVolume& costs, ConstView<Pixel3> colour,
                                 ConstView<uint8_t> guide, const SgmParam& param, SupportArms& arms,
                                 SummedVolume& sums);

}  // namespace zeph
