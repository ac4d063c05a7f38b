/*
 * Enlarges luma and chroma by separate routes. Creation derives the factor from the widths and
 * allocates two maps of the source's size. Processing checks the images against those settings,
 * then takes the luma through three banded passes: flag edges, mark the dense ones, then fill and
 * refine; the maps carry results from one pass to the next. Chroma follows for all formats but
 * gray, with scale tables built anew in each call.
 */
#include "lowlight/fusion/upscale/edge_upscaler.h"

#include "base/bands.h"
#include "lowlight/fusion/upscale/chroma_scale.h"
#include "lowlight/fusion/upscale/dense_edges.h"
#include "lowlight/fusion/upscale/luma_bands.h"

namespace zeph {
namespace {

constexpr int kWidthSlack = 8;  ///< pixels that the destination may lack and still have its factor

template <typename Body>
Result RunOnBands(int rows, const Body& body) {
  return RunThreads(kUpscaleBands, [&](int band) { return body(BandRows(rows, kUpscaleBands, band)); });
}

template <int kFactor>
Result EnlargeLuma(EdgeUpscaler& upscaler, ConstView<uint8_t> src, View<uint8_t> dst) {
  RETURN_IF_FAILED(
      RunOnBands(src.height, [&](RowRange rows) { EdgeUpscaler_FlagBand(src, upscaler.edgeFlags, rows); }));
  RETURN_IF_FAILED(RunOnBands(
      src.height, [&](RowRange rows) { return EdgeUpscaler_MarkBand(upscaler.edgeFlags, upscaler.denseEdges, rows); }));
  // Refining row y reads the marks of rows y - 1 and y + 1, which may lie in a neighbouring band,
  // so marking must be complete in all bands before this pass. Within a band, refining comes
  // second because it overwrites interpolated pixels.
  return RunOnBands(src.height, [&](RowRange rows) {
    EdgeUpscaler_FillBand<kFactor>(src, dst, rows);
    EdgeUpscaler_RefineBand<kFactor>(src, upscaler.denseEdges, dst, rows);
  });
}

Result EnlargeChroma(MemMgr* memory, const PlaneImage& src, const PlaneImage& dst) {
  const int planes = PixelFormat_GetLayout(src.u32Format).planeCount;
  const int channels = PixelFormat_IsSemiPlanar420(src.u32Format) ? 2 : 1;
  FusionScaleTables tables;
  RETURN_IF_FAILED(Fusion_BuildScaleTables(memory, {src.i32Width / 2, src.i32Height / 2},
                                           {dst.i32Width / 2, dst.i32Height / 2}, tables));
  // Bands are cut from the destination's chroma rows here, not from source rows as for luma. I420
  // has two planes of one channel; they are equal in size and share the tables.
  return RunOnBands(dst.i32Height / 2, [&](RowRange rows) -> Result {
    for (int plane = 1; plane < planes; ++plane) {
      RETURN_IF_FAILED(Fusion_ScaleWorker(memory, PlaneImage_Plane(src, plane), PlaneImage_Plane(dst, plane), channels,
                                          tables, rows));
    }
    return POK;
  });
}

}  // namespace

Result EdgeUpscaler_Create(MemMgr* memory, uint32_t format, Size srcSize, Size dstSize, EdgeUpscaler& upscaler) {
  if (!PixelFormat_IsSemiPlanar420(format) && format != PIXEL_I420 && format != PIXEL_GRAY) return PERR_UNSUPPORTED;
  for (const int side : {srcSize.width, srcSize.height}) {
    if (side < 0 || side % 2 != 0) return PERR_UNSUPPORTED;
  }
  // Only the widths decide the factor: 640 to 1912 gives 1920 / 640 = 3. The sum is taken in 64
  // bits so that the slack cannot overflow.
  const int64_t factor = DivideOrZero(int64_t{dstSize.width} + kWidthSlack, srcSize.width);
  if (factor < 2 || factor > 4) return PERR_UNSUPPORTED;

  EdgeUpscaler made{memory, format, srcSize, dstSize, static_cast<int>(factor)};
  RETURN_IF_FAILED(made.edgeFlags.allocate(srcSize, memory));
  RETURN_IF_FAILED(made.denseEdges.allocate(srcSize, memory));
  // The caller's upscaler is replaced only once both maps exist, so a failure leaves it as it was.
  upscaler = std::move(made);
  return POK;
}

Result EdgeUpscaler_Process(EdgeUpscaler& upscaler, const PlaneImage& src, const PlaneImage& dst) {
  const int64_t factor = upscaler.factor;
  const bool asCreated = src.u32Format == upscaler.format && dst.u32Format == upscaler.format &&
                         PlaneImage_Size(src) == upscaler.srcSize && PlaneImage_Size(dst) == upscaler.dstSize;
  // This is the first check of the height ratio, and the slack granted at creation ends here: 640
  // to 1912 is refused, 640 to 1920 passes.
  if (!asCreated || dst.i32Width != factor * src.i32Width || dst.i32Height != factor * src.i32Height) {
    return PERR_UNSUPPORTED;
  }
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst)) return PERR_INVALID_ARG;

  const auto enlargeLuma = factor == 2 ? EnlargeLuma<2> : factor == 3 ? EnlargeLuma<3> : EnlargeLuma<4>;
  RETURN_IF_FAILED(enlargeLuma(upscaler, PlaneImage_Plane(src, 0), PlaneImage_Plane(dst, 0)));
  return upscaler.format == PIXEL_GRAY ? Result{POK} : EnlargeChroma(upscaler.memory, src, dst);
}

Result Fusion_EdgeUpscale(MemMgr* memory, const PlaneImage* src, const PlaneImage* dst) {
  if (!src || !dst) return PERR_INVALID_ARG;
  EdgeUpscaler upscaler;
  RETURN_IF_FAILED(EdgeUpscaler_Create(memory, src->u32Format, PlaneImage_Size(*src), PlaneImage_Size(*dst), upscaler));
  return EdgeUpscaler_Process(upscaler, *src, *dst);
}

}  // namespace zeph
