/*
 * Checks the arguments of a matching, hands it to the pipeline of its mode and copies the results
 * out. A run first validates parameters and images, then stores the parameters and allocates the
 * result planes in the matcher, because the pipelines read and write them there through StereoRun.
 * Points must therefore be set before the run, and the copy functions are useful only after it.
 * Each copy demands a destination of exactly the size of the result plane.
 */
#include "stereo/pipeline/matcher.h"

#include <cstdlib>

#include "base/plane_image.h"
#include "stereo/pipeline/pipelines.h"

namespace zeph {
namespace {

constexpr int kLargestSearchOffset = 1024;  // pixels; keeps every Q4 value and marker within 16 bits

// The lists may be longer than the image, but not shorter. The length test comes first because
// rows.first() needs at least size.height entries. A default-constructed span is accepted as a row
// without pixels; other spans must lie within 0 to width, with an exclusive end.
bool AreRangesInside(RowRangeList rows, ColRangeList columns, Size size) {
  const auto isInside = [&](PixelSpan span) {
    return span == PixelSpan{} || (0 <= span.first && span.first <= span.end && span.end <= size.width);
  };
  return std::ssize(rows) >= size.height && std::ssize(columns) >= size.width &&
         std::ranges::all_of(rows.first(size.height), isInside);
}

Result CheckParam(const StereoMatchParam& param) {
  if (!Stereo_IsKnownMode(param.mode) || !Stereo_GetCostKindTraits(param.kind)) return PERR_INVALID_ARG;
  if (param.mode == STEREO_MODE_BLOCK && param.kind != STEREO_COST_SOBEL) return PERR_INVALID_ARG;
  if (param.numDisparities < 1 || param.numDisparities > kMaxDisparities) return PERR_INVALID_ARG;
  // Widened before std::abs, since the absolute value of the lowest 32-bit integer does not fit in
  // 32 bits. Offsets from -1024 to 1024 pass.
  return std::abs(int64_t{param.minDisparity}) <= kLargestSearchOffset ? POK : PERR_INVALID_ARG;
}

Result CheckImages(const PlaneImage& main, const PlaneImage& aux, const Rect* cropRect) {
  if (main.u32Format != PIXEL_SP420_ALT && main.u32Format != PIXEL_NV21) return PERR_INVALID_ARG;
  if (aux.u32Format != PIXEL_GRAY || !PlaneImage_IsValid(main) || !PlaneImage_IsValid(aux)) {
    return PERR_INVALID_ARG;
  }
  const Size size = PlaneImage_Size(main), auxSize = PlaneImage_Size(aux);
  if (!Stereo_IsMatchableSize(size) || !Stereo_IsMatchableSize(auxSize)) return PERR_INVALID_ARG;
  // The OR is odd as soon as either side is: 641 x 480 is refused, 640 x 480 passes. NV21 shares
  // one chroma pair among 2 x 2 pixels.
  if (main.u32Format == PIXEL_NV21 && (size.width | size.height) % 2 != 0) return PERR_INVALID_ARG;
  if (!cropRect) return size == auxSize ? POK : PERR_INVALID_ARG;
  // The auxiliary image may be larger than the main one, but the rectangle cut from it must match
  // the main image pixel for pixel.
  const bool fits = Rect_IsInside(*cropRect, auxSize) && Size{Rect_Width(*cropRect), Rect_Height(*cropRect)} == size;
  return fits ? POK : PERR_INVALID_ARG;
}

template <typename T>
Result CopyResult(const Plane<T>& plane, View<T> dst) {
  if (!SameSize(plane, dst)) return PERR_INVALID_ARG;
  View_Copy(plane.view(), dst);
  return POK;
}

}  // namespace

// If creating the depth fusion state fails, `matcher` already holds the new object, and the caller
// still owns it.
Result Stereo_CreateMatcher(Owned<StereoMatcher>& matcher, MemMgr* memory, uint32_t mode) {
  if (!Stereo_IsKnownMode(mode)) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(CatchAsResult([&] { matcher = MakeOwned<StereoMatcher>(); }));
  matcher->memory = memory;
  return mode == STEREO_MODE_DEPTH_CAMERA ? Stereo_CreateDepthFusion(matcher->depthFusion, memory) : Result{POK};
}

Result Stereo_SetMatcherPoints(StereoMatcher& matcher, const PointPair* points, int32_t count) {
  if (count < 0 || (count > 0 && !points)) return PERR_INVALID_ARG;
  // The old points go first, so a count of 0 clears the list, and a failed allocation does not
  // bring them back.
  matcher.points.reset();
  if (count == 0) return POK;
  RETURN_IF_FAILED(matcher.points.allocate(count, matcher.memory));
  std::transform(points, points + count, matcher.points.begin(), [](const PointPair& pair) {
    return StereoPoint{pair.x1, pair.y1, pair.x2, pair.y2};
  });
  return POK;
}

Result Stereo_RunMatcher(StereoMatcher& matcher, TaskPool* pool, const PlaneImage& main, ColRangeList colRanges,
                         RowRangeList rowRanges, const PlaneImage& aux, const Rect* cropRect,
                         const StereoMatchParam& param) {
  RETURN_IF_FAILED(CheckParam(param));
  RETURN_IF_FAILED(CheckImages(main, aux, cropRect));
  const Size size = PlaneImage_Size(main);
  StereoRegion fullRegion{size};
  // Unless all of these conditions hold, the range lists are ignored without an error and the
  // whole image is matched.
  if (matcher.rowRangeMode == 1 && !rowRanges.empty() && !colRanges.empty() && param.mode <= STEREO_MODE_SEMI_GLOBAL) {
    if (PlaneImage_Size(aux) != size || !AreRangesInside(rowRanges, colRanges, size)) return PERR_INVALID_ARG;
    // Trimmed to the image size, so that surplus entries of longer lists are dropped.
    fullRegion = {size, rowRanges.first(size.height), colRanges.first(size.width)};
  }

  matcher.param = param;
  RETURN_IF_FAILED(matcher.results.allocate(size, matcher.memory));
  StereoRun run{matcher, pool, main, aux, cropRect ? *cropRect : Rect{0, 0, size.width, size.height}, fullRegion};
  switch (param.mode) {
    case STEREO_MODE_BLOCK:
      return Stereo_RunBlockPipeline(run);
    case STEREO_MODE_CROSS:
      return Stereo_RunCrossPipeline(run);
    case STEREO_MODE_MULTI_SCALE:
      return Stereo_RunMultiScalePipeline(run);
    case STEREO_MODE_DEPTH_CAMERA:
      return Stereo_RunDepthCameraPipeline(run);
    // CheckParam has refused unknown modes, so only a known mode without a case of its own arrives
    // here.
    default:
      return Stereo_RunSemiGlobalPipeline(run);
  }
}

Result Stereo_CopyDisparityU8(const StereoMatcher& matcher, View<uint8_t> dst) {
  return CopyResult(matcher.results.checkedDisparity, dst);
}

Result Stereo_CopyRawDisparityU8(const StereoMatcher& matcher, View<uint8_t> dst) {
  return CopyResult(matcher.results.rawDisparity, dst);
}

Result Stereo_CopyConfidence(const StereoMatcher& matcher, View<int32_t> dst) {
  return CopyResult(matcher.results.confidence, dst);
}

Result Stereo_CopyTextureU8(const StereoMatcher& matcher, View<uint8_t> dst) {
  return CopyResult(matcher.results.texture, dst);
}

}  // namespace zeph
