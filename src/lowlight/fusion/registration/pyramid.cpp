/*
 * Lays out and fills the images that the tracker reads. Layout must come first, as it allocates
 * the quarter image and the half level. Filling then writes their pixels and makes the other
 * levels views into larger images, so the frame must outlive the pyramid's use.
 */
#include "lowlight/fusion/registration/pyramid.h"

#include "lowlight/common/pyr_down.h"
#include "lowlight/fusion/pyr_down3.h"

namespace zeph {
namespace {

constexpr int kMargin = kLkWindow;

void ViewInside(FusionMat& inner, const FusionMat& whole) {
  FusionMat_View(inner, whole, {kMargin, kMargin}, {whole.columns() - 2 * kMargin, whole.rows() - 2 * kMargin});
}

/// Moves all four edges outward.
void Grow(FusionMat& mat, int amount) { FusionMat_AdjustRegion(mat, amount, amount, amount, amount); }

}  // namespace

Result Lk_LayOutPyramid(MemMgr* memory, Size frame, int scale, LkPyramid& pyramid) {
  const Size base{DivideRoundingUp(frame.width, scale), DivideRoundingUp(frame.height, scale)};
  if (std::min(base.width, base.height) < kLkMinSide) return PERR_INVALID_ARG;
  pyramid.clear();
  // The element count also records the scale: four at quarter scale and two at scale 1, which is
  // what Lk_HasFullLevel tests.
  pyramid.resize((scale == kLkQuarterScale ? kLkQuarterImage : kLkHalf) + 1);
  if (scale == kLkQuarterScale) {
    FusionMat_Create(pyramid[kLkQuarterImage], memory, base.height, base.width, 1);
    if (pyramid[kLkQuarterImage].empty()) return PERR_NO_MEMORY;
  }
  // Only the inner part is halved, and the margins keep their width: a side of 85 has 43 inner
  // pixels, which become 22, or 64 with margins.
  const auto halved = [](int side) { return DivideRoundingUp(side - 2 * kMargin, 2) + 2 * kMargin; };
  FusionMat_Create(pyramid[kLkHalf], memory, halved(base.height), halved(base.width), 1);
  if (pyramid[kLkHalf].empty()) return PERR_NO_MEMORY;
  Grow(pyramid[kLkHalf], -kMargin);
  return POK;
}

Result Lk_BuildFramePyramid(TaskPool* pool, const PlaneImage& frame, LkPyramid& pyramid) {
  FusionMat whole;
  FusionMat_FromImage(whole, frame);
  if (Lk_HasFullLevel(pyramid)) {
    RETURN_IF_FAILED(LowLight_PyrDownQuarter(nullptr, pool, whole.view(), pyramid[kLkQuarterImage].view()));
    ViewInside(pyramid[kLkBase], pyramid[kLkQuarterImage]);
    ViewInside(pyramid[kLkFull], whole);
  } else {
    ViewInside(pyramid[kLkBase], whole);
  }

  const FusionMat& half = pyramid[kLkHalf];
  RETURN_IF_FAILED(Fusion_PyrDown3(nullptr, pool, pyramid[kLkBase].view(), half.view()));
  // The other levels have real pixels around them, but this margin was only allocated, so it is
  // mirrored from the inner pixels through a wider view.
  FusionMat padded;
  Grow(FusionMat_Assign(padded, half), kMargin);
  Fusion_CopyBorder(half, padded, kMargin, kMargin, kMargin, kMargin, FusionBorder::kReflect101);
  return POK;
}

}  // namespace zeph
