// The way of the caller's images into the renderer and back.
#include "bokeh/setup.h"
#include "engine/image/color_convert.h"
#include "engine/image/plane_ops.h"

namespace zeph {
namespace {

bool IsPackedColor(uint32_t format) { return format == PIXEL_BGR24 || format == PIXEL_RGB24; }
bool IsRenderable(uint32_t format) { return PixelFormat_IsSemiPlanar420(format) || IsPackedColor(format); }

// Two pixels a side are the least that works: a side of 1 would halve to an empty chroma plane,
// and RepeatIntoOddEdges reads the column at width - 2.
bool HasPixels(const PlaneImage& image) {
  return PlaneImage_IsValid(image) && std::min(image.i32Width, image.i32Height) >= 2;
}

// The frame only borrows the pixels, so their memory must outlive its use in the context.
VozirevFrame FrameOf(const PlaneImage& image) {
  return {PlaneImage_Plane(image, 0), PlaneImage_Plane(image, 1).as<Pixel2>()};
}

Result PrepareStandIn(const PlaneImage& image, OwnedImage& standIn) {
  if (!standIn.empty() && PlaneImage_Size(standIn) == PlaneImage_Size(image)) return POK;
  return PlaneImage_Alloc(nullptr, image.i32Width, image.i32Height, PIXEL_NV21, standIn);
}

Result BindSource(VozirevContext& ctx, const PlaneImage& src) {
  if (IsPackedColor(src.u32Format)) {
    RETURN_IF_FAILED(PrepareStandIn(src, ctx.internalSource));
    RETURN_IF_FAILED(src.u32Format == PIXEL_BGR24 ? PlaneImage_BGR24ToNV21(ctx.pool, src, ctx.internalSource)
                                                  : PlaneImage_RGB24ToNV21(ctx.pool, src, ctx.internalSource));
    ctx.source = FrameOf(ctx.internalSource);
  } else {
    // YUYV leaves the source frame empty, and only its format is recorded here.
    ctx.source = src.u32Format == PIXEL_YUYV ? VozirevFrame{} : FrameOf(src);
  }
  ctx.sourceFormat = src.u32Format;
  return POK;
}

Result BindDestination(VozirevContext& ctx, const PlaneImage& dst) {
  ctx.destination = {};
  if (IsPackedColor(dst.u32Format)) RETURN_IF_FAILED(PrepareStandIn(dst, ctx.internalDestination));
  ctx.destination = FrameOf(IsPackedColor(dst.u32Format) ? ctx.internalDestination : dst);
  ctx.destinationFormat = dst.u32Format;
  return POK;
}

/// The converters leave out an odd last column and row, which have no chroma of their own.
void RepeatIntoOddEdges(View<Pixel3> image) {
  // Columns go first, so that the row copied below already has its last pixel. In a 5x5 image
  // column 4 takes column 3, then row 4 takes the whole of row 3, corner included.
  if (image.width % 2 != 0) {
    for (int y = 0; y < image.height; ++y) image.at(image.width - 1, y) = image.at(image.width - 2, y);
  }
  if (image.height % 2 != 0) std::copy_n(image.row(image.height - 2), image.width, image.row(image.height - 1));
}

}  // namespace

// Both images are checked before either is bound, so a refused call leaves the context as it was.
Result Vozirev_SetImages(VozirevContext& ctx, const PlaneImage& src, const PlaneImage& dst) {
  if (!IsRenderable(src.u32Format) && src.u32Format != PIXEL_YUYV) return PERR_UNSUPPORTED;
  if (!IsRenderable(dst.u32Format)) return PERR_UNSUPPORTED;
  const PlaneImage source = PlaneImage_WithPitches(src), destination = PlaneImage_WithPitches(dst);
  if (!HasPixels(source) || !HasPixels(destination)) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(BindSource(ctx, source));
  return BindDestination(ctx, destination);
}

// The format compared is the caller's: RGB24 does not fit a context set up with BGR24, though both
// are held as NV21.
bool Vozirev_FitsSource(const VozirevContext& ctx, const PlaneImage& src, int shineMode) {
  return src.u32Format == ctx.sourceFormat && PlaneImage_Size(src) == ctx.source.luma.size() &&
         shineMode == ctx.i32ShineMode;
}

Result Vozirev_RebindImages(VozirevContext& ctx, const PlaneImage& src, const PlaneImage& dst) {
  if (!Vozirev_FitsSource(ctx, src, ctx.i32ShineMode)) return PERR_INVALID_ARG;
  return Vozirev_SetImages(ctx, src, dst);
}

Result Vozirev_WriteResult(VozirevContext& ctx, const PlaneImage& dst) {
  if (!IsRenderable(dst.u32Format)) return PERR_UNSUPPORTED;
  // The render keeps the chroma order of the source.
  if ((ctx.sourceFormat == PIXEL_NV12) != (dst.u32Format == PIXEL_NV12)) {
    // An NV12 source with an RGB24 destination gives true != false, so the pairs are swapped in
    // place into the NV21 order that the converters below read. Packed sources count as NV21,
    // which BindSource made of them. A second call for the same render would swap the pairs back.
    ImageMat_SwapBytePairs(ctx.pool, ctx.destination.chroma);
  }
  // A semi-planar destination was rendered in place through the views from BindDestination, so
  // nothing is left to convert.
  if (!IsPackedColor(dst.u32Format)) return POK;

  const PlaneImage packed = PlaneImage_WithPitches(dst);
  RETURN_IF_FAILED(dst.u32Format == PIXEL_BGR24 ? PlaneImage_NV21ToBGR24(ctx.pool, ctx.internalDestination, packed)
                                                : PlaneImage_NV21ToRGB24(ctx.pool, ctx.internalDestination, packed));
  RepeatIntoOddEdges(PlaneImage_Plane(packed, 0).as<Pixel3>());
  return POK;
}

}  // namespace zeph
