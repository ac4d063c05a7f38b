/*
 * Builds the blur kernels for the luma and the half-size chroma plane, together with the sum
 * tables they read. Each list gets an odd diameter, then its tables are sized and one disc is made
 * per radius; with a shape image, cut-outs of the turned shape replace the discs. The planes of
 * ctx.work give the sizes, so they must be allocated beforehand.
 */
#include "bokeh/kernels/kernel_lists.h"

#include "base/numeric.h"
#include "bokeh/kernels/shapes.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

// Gives 3 for 2, 9 for 8 and 9 for 9. An odd diameter has a centre pixel, and at least 3 means
// that no list is empty.
int OddDiameter(int diameter) { return std::max(diameter, 3) | 1; }

Result KeepOrAllocate(Plane<uint32_t>& table, Size size) {
  return table.size() == size ? Result{POK} : table.allocate(size);
}

/// Sizes the tables for a plane of `size`, and builds the discs of radius 1 to diameter / 2 for them.
Result Vozirev_FillDiscKernelList(VozirevKernelSet& set, Size size, int channels, int diameter) {
  // The odd diameter covers a border of diameter / 2 on both sides and the leading zero column:
  // 100 pixels with diameter 9 need 4 + 100 + 4 + 1 = 109 entries.
  const int width = size.width + diameter;
  const Size table{width, size.height + diameter + DivideRoundingUp(kVozirevGatherLanes, width)};
  RETURN_IF_FAILED(KeepOrAllocate(set.sums.weights, table));
  RETURN_IF_FAILED(KeepOrAllocate(set.sums.weightedValues, {table.width * channels, table.height}));
  set.diameter = diameter;
  set.kernels.resize(diameter / 2);
  // Offsets count pixels, so the pitch is table.width even where two channels double the elements
  // in a row.
  for (int i = 0; i < set.count(); ++i) RETURN_IF_FAILED(Vozirev_BuildDiscKernel(set.kernels[i], table.width, i + 1));
  return POK;
}

Result FillBothLists(VozirevContext& ctx, int fullDiameter, int halfDiameter) {
  // The kernel lists report a lack of memory by throwing, which is turned into a code here.
  return CatchAsResult([&]() -> Result {
    RETURN_IF_FAILED(Vozirev_FillDiscKernelList(ctx.fullSize, ctx.work.luma.size(), 1, fullDiameter));
    return Vozirev_FillDiscKernelList(ctx.halfSize, ctx.work.chroma.size(), 2, halfDiameter);
  });
}

Result ReplaceDiscsByShape(VozirevKernelSet& set, ConstView<uint8_t> shape) {
  for (DiscKernel& kernel : set.kernels) {
    Plane<uint8_t> scaled;
    RETURN_IF_FAILED(scaled.allocate({2 * kernel.radius + 1, 2 * kernel.radius + 1}));
    RETURN_IF_FAILED(ImgPlane_ResizeU8(nullptr, nullptr, shape, scaled));
    DiscKernel cut;
    Vozirev_BuildShapeKernel(cut, set.sums.weights.width, scaled);
    // The cut has the radius of the disc it replaces, since a side of 2r + 1 halves to r. An empty
    // cut leaves the disc in place.
    if (cut.area > 0) kernel = std::move(cut);
  }
  return POK;
}

}  // namespace

Result Vozirev_BuildDiscKernels(VozirevContext& ctx, int diameter) {
  const int full = OddDiameter(diameter);
  // The chroma radius is half the luma radius, but at least 1: a full diameter of 21 gives 1 + 2 *
  // 5 = 11.
  return FillBothLists(ctx, full, 1 + 2 * std::max(full / 4, 1));
}

Result Vozirev_BuildDiscKernelsTP(VozirevContext& ctx, int diameter) {
  const auto span = static_cast<float>(diameter * 1.25);
  // A diameter of 20 spans 25, split into 13 and 12, and both layers become 13 when made odd.
  // Their halves of 6 become 7. Each list is then built for the larger of its two layers.
  const auto first = static_cast<int>(span * 0.5 + 0.5);
  const auto second = static_cast<int>(span - static_cast<float>(first));
  VozirevKernelSet &full = ctx.fullSize, &half = ctx.halfSize;
  full.layerDiameterA = OddDiameter(first);
  full.layerDiameterB = OddDiameter(second);
  half.layerDiameterA = OddDiameter(full.layerDiameterA / 2);
  half.layerDiameterB = OddDiameter(full.layerDiameterB / 2);
  return FillBothLists(ctx, std::max(full.layerDiameterA, full.layerDiameterB),
                       std::max(half.layerDiameterA, half.layerDiameterB));
}

Result Vozirev_BuildShapeKernels(VozirevContext& ctx, int diameter, int rotationCode) {
  // The discs come first because they size the tables and are the fallback for the shape.
  RETURN_IF_FAILED(Vozirev_BuildDiscKernels(ctx, diameter));
  if (ctx.shapeImage.empty()) return POK;
  Plane<uint8_t> shape;
  RETURN_IF_FAILED(Vozirev_RotateShape(ctx.shapeImage, shape, rotationCode));
  return CatchAsResult([&]() -> Result {
    RETURN_IF_FAILED(ReplaceDiscsByShape(ctx.fullSize, shape));
    return ReplaceDiscsByShape(ctx.halfSize, shape);
  });
}

}  // namespace zeph
