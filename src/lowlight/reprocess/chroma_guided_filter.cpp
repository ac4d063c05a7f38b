/*
 * Smooths chroma with a guided filter at half the chroma resolution. Luma is reduced by 4 and
 * chroma by 2, which brings both to one size; together they form a colour guide, and each chroma
 * channel is filtered in place against it. The result is then interleaved and enlarged back into
 * the image.
 */
#include "lowlight/reprocess/chroma_guided_filter.h"

#include "base/bands.h"
#include "base/plane_image.h"
#include "engine/image/mat_views.h"
#include "lowlight/common/channels.h"
#include "lowlight/common/pyr_down.h"
#include "lowlight/common/scale.h"
#include "lowlight/reprocess/guided_filter.h"

namespace zeph {
namespace {

constexpr float kEps = 65.025f;  // 0.001 of the squared range
constexpr int kSubsample = 2;

using ChromaPlanes = std::array<Plane<uint8_t>, 2>;

/// The first channel is read as V, also for NV12: the guide only has to show the edges.
Result LowLight_BuildBgrGuide(TaskPool* pool, ConstView<uint8_t> luma, const ChromaPlanes& chroma, View<Pixel3> guide) {
  return RunBands(pool, guide.height, [&](RowRange rows) {
    LowLight_YuvToBgrRows(luma.rows(rows), chroma[1].rows(rows), chroma[0].rows(rows), guide.rows(rows));
  });
}

Result FilterInPlace(TaskPool* pool, ConstView<Pixel3> guide, const ChromaPlanes& chroma, int size) {
  // The radius is one more than half the window: size 5 gives 3.
  const VlmGuidedFilterParam param{.radius = size / 2 + 1, .eps = kEps, .subsample = kSubsample};
  VlmGuidedFilterHandle* filter = nullptr;
  RETURN_IF_FAILED(VlmGuidedFilter_Init(&filter, GUIDED_FILTER_FAST));
  // Releases the handle on each return below, including the early ones after a failure.
  const ScopeExit release([&] { VlmGuidedFilter_Uninit(&filter); });

  PlaneImage image{};
  PlaneImage_InitBGR24(image, guide);
  RETURN_IF_FAILED(VlmGuidedFilter_Create(pool, filter, &image, &param, 1));
  for (const Plane<uint8_t>& plane : chroma) {
    PlaneImage_InitGray(image, plane);
    // The same image is input and output, so each channel is overwritten. The guide is a plane of
    // its own and does not change between the two channels.
    RETURN_IF_FAILED(VlmGuidedFilter_Filter(pool, filter, &image, &image));
  }
  return POK;
}

}  // namespace

Result LowLight_ChromaGuidedFilter(MemMgr* memory, TaskPool* pool, const PlaneImage& image, int size) {
  if (!PixelFormat_IsSemiPlanar420(image.u32Format)) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(image)) return PERR_INVALID_ARG;
  const View<Pixel2> fullPairs = PlaneImage_Plane(image, 1).as<Pixel2>();
  // A quarter of the luma is half of the chroma: 1920 x 1080 has 960 x 540 pairs and gives 480 x
  // 270 here.
  const Size quarter{image.i32Width / 4, image.i32Height / 4};
  Plane<uint8_t> luma;
  Plane<Pixel2> pairs;
  Plane<Pixel3> guide;
  ChromaPlanes chroma;
  RETURN_IF_FAILED(luma.allocate(quarter, memory));
  RETURN_IF_FAILED(pairs.allocate(quarter, memory));
  RETURN_IF_FAILED(guide.allocate(quarter, memory));
  for (Plane<uint8_t>& plane : chroma) RETURN_IF_FAILED(plane.allocate(quarter, memory));

  RETURN_IF_FAILED(LowLight_PyrDownQuarter(memory, pool, PlaneImage_Plane(image, 0), luma));
  RETURN_IF_FAILED(LowLight_PyrDownWide(memory, pool, fullPairs, pairs));
  LowLight_SplitPairs(pairs, chroma[0], chroma[1]);
  // The guide has to be built from the unfiltered channels, before the next step overwrites them.
  RETURN_IF_FAILED(LowLight_BuildBgrGuide(pool, luma, chroma, guide));
  RETURN_IF_FAILED(FilterInPlace(pool, guide, chroma, size));
  LowLight_MergePairs(chroma[0], chroma[1], pairs);
  // The first write to the image; all steps before it work on the planes allocated above.
  return LowLight_Upsample2xBands(pool, pairs, fullPairs);
}

}  // namespace zeph
