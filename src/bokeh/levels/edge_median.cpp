/*
 * Repairs enlarged blur levels along the edges of the disparity map. Vozirev_EdgeMedianLevels
 * first narrows the edge mask to a median mask and then runs a joint weighted median under it. For
 * that mask the deep blur is found at the map size and scaled into the mask plane, where each row
 * is then overwritten in place with the edges that remain.
 */
#include "bokeh/levels/edge_median.h"

#include "base/bands.h"
#include "base/vectorised.h"
#include "bokeh/frame.h"
#include "bokeh/levels/level_planes.h"
#include "engine/image/filters/median.h"
#include "engine/image/mask_ops.h"
#include "engine/image/morphology.h"

namespace zeph {
namespace {

constexpr int kMedianWindow = 19;
constexpr float kStaysSharp = 1.2f;  // times the in-focus level

/// 255 deep inside the strongly blurred parts, at the size of `deep`.
Result FindDeepBlur(MemMgr* memory, TaskPool* pool, const EdgeMedianInput& input, View<uint8_t> deep) {
  const float step = input.range.step(input.kernelCount), inFocus = static_cast<float>(input.range.inFocus);
  // The second limit is the lower one below 8 kernels: with 6 of them, a step of 20 and an
  // in-focus level of 10 the threshold is min(50, 40) = 40.
  const float threshold = std::min(2 * step + inFocus, static_cast<float>(input.kernelCount) * step * 0.25f + inFocus);
  Plane<uint8_t> strong, eroded;
  RETURN_IF_FAILED(LevelPlanes_Allocate(input.mapLevels.size(), memory, strong, eroded));
  ImageMat_ThresholdAbove(pool, input.mapLevels, strong, SaturateCast<int>(threshold));
  RETURN_IF_FAILED(ImageMat_ErodeEllipse9(pool, strong, eroded));
  return Vozirev_ScalePlane(pool, memory, eroded, deep);
}

/// `mask` comes as the deep blur. `subject` has a sample for each pair of pixels; an odd last pixel takes the last one.
ZEPH_VECTORISED void MaskOutsideRow(const uint8_t* __restrict edges, const uint8_t* __restrict subject,
                                    uint8_t* __restrict mask, int width) {
  const auto keep = [](uint8_t edge, uint8_t deep, uint8_t inSubject) -> uint8_t {
    // Only a full 255 counts as deep, so an intermediate value left by the scaling keeps its edge.
    // Joining the tests with & instead of && keeps the loop free of branches.
    return ((deep < 255) & (inSubject == 0)) ? edge : 0;
  };
  const int pairs = width / 2;
  for (int x = 0; x < pairs; ++x) {
    mask[2 * x] = keep(edges[2 * x], mask[2 * x], subject[x]);
    mask[2 * x + 1] = keep(edges[2 * x + 1], mask[2 * x + 1], subject[x]);
  }
  // Width 5 gives 2 pairs, and pixel 4 reads subject[1]; at width 1 the index is held at 0.
  if (width % 2) mask[width - 1] = keep(edges[width - 1], mask[width - 1], subject[std::max(pairs - 1, 0)]);
}

Result BuildMedianMask(MemMgr* memory, TaskPool* pool, const EdgeMedianInput& input, View<uint8_t> mask) {
  // The mask must hold the deep blur before the rows run, because they read it and write their
  // result over it.
  RETURN_IF_FAILED(FindDeepBlur(memory, pool, input, mask));
  Plane<uint8_t> subject;
  RETURN_IF_FAILED(subject.allocate({std::max(mask.width / 2, 1), std::max(mask.height / 2, 1)}, memory));
  RETURN_IF_FAILED(Vozirev_ResizeBilinear(pool, memory, input.subjectMap, subject));
  return RunBands(pool, mask.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y)
      MaskOutsideRow(input.edgeMask.row(y), subject.row(std::min(y / 2, subject.height - 1)), mask.row(y), mask.width);
  });
}

}  // namespace

Result Vozirev_EdgeMedianLevels(MemMgr* memory, TaskPool* pool, const EdgeMedianInput& input, View<uint8_t> corrected,
                                View<uint8_t> medianMask) {
  if (input.edgeMask.empty()) return POK;
  RETURN_IF_FAILED(BuildMedianMask(memory, pool, input, medianMask));
  const JointMedianParam param{.ksize = kMedianWindow,
                               .threshold = static_cast<int>(static_cast<float>(input.range.inFocus) * kStaysSharp),
                               .sigmaSpatial = 24,
                               .sigmaLuma = 16,
                               .sigmaChroma = 8};
  return Median_JointWeighted(memory, pool, input.levels, input.luma, input.chroma, medianMask, corrected, param);
}

}  // namespace zeph
