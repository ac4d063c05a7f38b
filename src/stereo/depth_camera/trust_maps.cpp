/*
 * Works out where the depth camera can be believed, as three separate maps. Confidence falls where
 * depth varies within one surface of the guide image; the saturation mask excludes patches where
 * infrared light blinded the camera, along with nearby surface of similar depth; the edge mask
 * covers steps in depth. The functions share no state and write to views that the caller has
 * sized.
 */
#include "stereo/depth_camera/trust_maps.h"

#include <cmath>
#include <functional>

#include "engine/image/filters/domain_transform.h"
#include "engine/image/mat_views.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

constexpr float kSpatialSigma = 12;    // pixels
constexpr float kRangeSigma = 6;       // gray levels
constexpr float kVarianceScale = 100;  // squared codes over which the confidence falls by 1 / e
// The first variance whose confidence rounds to 0, so larger ones can share this last table entry.
constexpr int kHopelessVariance = 624;

constexpr int kLowConfidenceCode = 63;
constexpr int kSimilarDepthCodes = 3;
// A fixed grid makes the reach of the growth a share of the image rather than a number of pixels.
constexpr Size kCoarseGrid{88, 66};  // whichever way the image is turned
// Distinct values let a fill tell pixels it has reached from those still waiting to be a seed.
constexpr uint8_t kSaturated = 255, kReached = 128;

constexpr MorphPass kWiden = MorphPass::Dilate(kElementEllipse9, 2);

std::array<uint8_t, kHopelessVariance + 1> ConfidenceByVariance() {
  std::array<uint8_t, kHopelessVariance + 1> table;
  for (int variance = 0; variance <= kHopelessVariance; ++variance) {
    // Variance 0 gives 256.5, which saturates to 255; variance 100 gives 94.
    table[variance] = SaturateCast<uint8_t>(std::exp(static_cast<float>(variance) / -kVarianceScale) * 256 + 0.5f);
  }
  return table;
}

/// Marks the seed as kReached, and all that is 8-connected to it through depths close to the seed's own.
void FillSimilarDepth(ConstView<uint8_t> depthCodes, Point seed, View<uint8_t> marks, Point* stack) {
  const int seedCode = depthCodes.at(seed.x, seed.y);
  size_t count = 0;
  const auto reach = [&](Point pixel) {
    // Marked before it is pushed, so a pixel enters the stack once at most and one entry per pixel
    // is enough room.
    marks.at(pixel.x, pixel.y) = kReached;
    stack[count++] = pixel;
  };
  for (reach(seed); count > 0;) {
    const Point centre = stack[--count];
    const Rect around = Rect_Clip({centre.x - 1, centre.y - 1, centre.x + 2, centre.y + 2}, marks.size());
    for (int y = around.top; y < around.bottom; ++y) {
      for (int x = around.left; x < around.right; ++x) {
        const int code = depthCodes.at(x, y);
        // Codes are compared with the seed, not with the neighbour, so a fill cannot creep along a
        // slope: from 40 it takes 37 to 43. Holes stop it, though a seed may lie in one.
        if (marks.at(x, y) != kReached && code != 0 && std::abs(code - seedCode) <= kSimilarDepthCodes) reach({x, y});
      }
    }
  }
}

Result GrowSaturatedPatches(ConstView<uint8_t> depthCodes, View<uint8_t> marks) {
  Buffer<Point> stack;
  RETURN_IF_FAILED(stack.allocate(static_cast<size_t>(marks.width) * marks.height));
  for (int y = 0; y < marks.height; ++y) {
    for (int x = 0; x < marks.width; ++x) {
      // Saturated pixels that an earlier fill reached are no longer kSaturated and start none of
      // their own.
      if (marks.at(x, y) == kSaturated) FillSimilarDepth(depthCodes, {x, y}, marks, stack.data());
    }
  }
  return POK;
}

/// 255 as far as the patches may grow.
Result FindSurroundings(TaskPool* pool, ConstView<uint8_t> patches, View<uint8_t> surroundings) {
  Plane<uint8_t> coarse;
  RETURN_IF_FAILED(coarse.allocate(kCoarseGrid));
  RETURN_IF_FAILED(ImgPlane_ResizeNearestU8(pool, nullptr, patches, coarse));
  RETURN_IF_FAILED(ImgPlane_Morph(pool, coarse, {kWiden}));
  return ImgPlane_ResizeNearestU8(pool, nullptr, coarse, surroundings);
}

ZEPH_VECTORISED void MarkDepthSteps(const uint8_t* row, const uint8_t* below, uint8_t* __restrict edges, int width,
                                    int threshold) {
  // The threshold applies to the squared step: differences of 3 and 4 give 25.
  const auto mark = [=](int across, int down) { return across * across + down * down >= threshold ? 255 : 0; };
  for (int x = 0; x < width - 1; ++x) edges[x] = mark(row[x + 1] - row[x], below[x] - row[x]);
  // The last column has no right neighbour, so only the step downward counts. The width must be at
  // least 1.
  edges[width - 1] = mark(0, below[width - 1] - row[width - 1]);
}

}  // namespace

Result Stereo_DepthConfidence(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> depthCodes, ConstView<uint8_t> guide,
                              View<uint8_t> confidence) {
  const Size size = depthCodes.size();
  ImageMat means, meanSquares;
  RETURN_IF_FAILED(ImageMat_CreateFromSize(means, size, IMT_U8C1));
  // Squares reach 65025, which needs 16 bits.
  RETURN_IF_FAILED(ImageMat_CreateFromSize(meanSquares, size, IMT_U16C1));
  const View<uint16_t> squares = meanSquares.view<uint16_t>();
  View_Copy(depthCodes, means.view());
  for (int y = 0; y < size.height; ++y) {
    std::transform(depthCodes.row(y), depthCodes.row(y) + size.width, squares.row(y),
                   [](int code) { return code * code; });
  }
  // Both moments go through the same guided filter, because their difference is a variance only if
  // the weights agree. Holes take part as 0, which lowers the confidence around them.
  for (ImageMat* moment : {&means, &meanSquares}) {
    RETURN_IF_FAILED(
        DomainTransform_FilterJoint(pool, ImageMat_HeaderOver(guide), *moment, 1, memory, kSpatialSigma, kRangeSigma));
  }
  const auto table = ConfidenceByVariance();
  const auto weigh = [&table](int code, int mean, int meanSquare) {
    // Rounding can push the difference below 0, hence the clamp. A mean of 50 and a mean square of
    // 2600 leave a variance of 100.
    return code == 0 ? 0 : table[Clamp(meanSquare - mean * mean, 0, kHopelessVariance)];
  };
  Pointwise_Apply(pool, size, confidence, weigh, depthCodes, means.view(), meanSquares.view<uint16_t>());
  return POK;
}

Result Stereo_IrSaturationMask(TaskPool* pool, ConstView<uint8_t> depthCodes, ConstView<uint8_t> ir,
                               ConstView<uint8_t> confidenceCodes, View<uint8_t> mask) {
  const Size size = mask.size();
  Plane<uint8_t> marks, surroundings;
  RETURN_IF_FAILED(marks.allocate(size));
  RETURN_IF_FAILED(surroundings.allocate(size));
  const auto isBlinded = [](int level, int code) {
    return level == 255 && code <= kLowConfidenceCode ? kSaturated : 0;
  };
  Pointwise_Apply(pool, size, marks, isBlinded, ir, confidenceCodes);
  // Eroding before widening removes specks and keeps the larger patches.
  RETURN_IF_FAILED(ImgPlane_Morph(pool, marks, {MorphPass::Erode(kElementEllipse9, 2), kWiden}));

  // Has to see the patches before they grow, since it sets the limit for that growth.
  RETURN_IF_FAILED(FindSurroundings(pool, marks, surroundings));
  RETURN_IF_FAILED(GrowSaturatedPatches(depthCodes, marks));
  Pointwise_Apply(pool, size, marks, std::bit_and(), marks.view(), surroundings.view());
  // Closes small gaps in the grown patches.
  RETURN_IF_FAILED(
      ImgPlane_Morph(pool, marks, {MorphPass::Dilate(kElementEllipse7), MorphPass::Erode(kElementEllipse7)}));
  // Grown patches hold 128 and come out as 127, the rest as 255.
  Pointwise_Apply(
      pool, size, mask, [](int mark) { return 255 - mark; }, marks.view());
  return POK;
}

Result Stereo_DepthEdgeMask(TaskPool* pool, ConstView<uint8_t> depthCodes, View<uint8_t> edges, int threshold) {
  RETURN_IF_FAILED(RunBands(pool, edges.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // The last row is compared with itself, so its downward step is 0.
      MarkDepthSteps(depthCodes.row(y), depthCodes.row(std::min(y + 1, edges.height - 1)), edges.row(y), edges.width,
                     threshold);
    }
  }));
  return ImgPlane_Morph(pool, edges, {kWiden});
}

}  // namespace zeph
