/*
 * Produces the gradient-based features in the form that the cost table expects. The clipped
 * gradient goes straight into a feature plane, alone or behind census planes, while the gradient
 * census first builds padded intermediates.
 */
#include "stereo/cost/gradient_features.h"

#include "stereo/prepare/gradients.h"
#include "stereo/prepare/mirror.h"

namespace zeph {

Result Stereo_DescribeBySobel(TaskPool* pool, MemMgr*, ConstView<uint8_t> src, const CensusTarget& target) {
  // The last plane is plane 0 for the plain gradient and plane 3 behind the census, so one
  // function serves both.
  const View<uint8_t> plane = target.features.plane(target.features.planeCount() - 1);
  Stereo_PrefilterXSobelRangeRows(pool, src,
                                  plane.crop({target.firstColumn, 0, target.firstColumn + src.width, plane.height}),
                                  target.srcRanges, target.rowMap, kSobelClip);
  return POK;
}

Result Stereo_DescribeByCensusAndSobel(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src,
                                       const CensusTarget& target) {
  RETURN_IF_FAILED(Stereo_CensusTransform5x5(pool, memory, src, target));
  return Stereo_DescribeBySobel(pool, memory, src, target);
}

Result Stereo_DescribeByGradientCensus(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src,
                                       const CensusTarget& target) {
  constexpr int kRadius = 2;
  const Size size{src.width + 2 * kRadius, src.height + 2 * kRadius};
  Plane<uint8_t> padded;
  Plane<int16_t> gradient, mean;
  RETURN_IF_FAILED(padded.allocate(size, memory));
  RETURN_IF_FAILED(gradient.allocate(size, memory));
  RETURN_IF_FAILED(mean.allocate(size, memory));

  const ConstView<uint8_t> image = Stereo_PadMirrorBorder(src, padded, {kRadius, kRadius});
  // Runs over the padded image, so that neighbours outside the view have gradients too; the
  // padding must be filled first.
  Stereo_SobelXS16(pool, padded, gradient);
  RETURN_IF_FAILED(Stereo_BoxMeanS16(pool, gradient, mean, kRadius));
  // Cropping off the border makes coordinates match `src` again, and the 2 pixels around the view
  // stay readable.
  const Rect inner{kRadius, kRadius, kRadius + src.width, kRadius + src.height};
  Stereo_GradientCensus(pool, image, gradient.crop(inner), mean.crop(inner), target);
  return POK;
}

}  // namespace zeph
