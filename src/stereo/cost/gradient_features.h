// The features of the cost kinds that look at the horizontal gradient, in the form of the census transforms.
#pragma once

#include "stereo/cost/census.h"

namespace zeph {

/// The clipped gradient, into the last plane. Outside the target's ranges it reads as flat.
Result Stereo_DescribeBySobel(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, const CensusTarget& target);

/// The 5 x 5 census, then that gradient.
Result Stereo_DescribeByCensusAndSobel(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src,
                                       const CensusTarget& target);

/// Stereo_GradientCensus with a mirrored border, against the gradient's 5 x 5 mean.
Result Stereo_DescribeByGradientCensus(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src,
                                       const CensusTarget& target);

}  // namespace zeph
