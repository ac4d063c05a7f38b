/*
 * Allocates, copies, resizes, smooths and blends the images that effects work on. Allocation lays
 * all planes out in one block, and LsImage_AllocLike builds on it to get odd sizes. Seam smoothing
 * takes one of two paths: packed pixels are copied to the work image and filtered back from there,
 * while semi-planar images have only their luma averaged. Blending leaves its result in the
 * blurred image.
 */
#include "effects/toolkit/images.h"

#include "base/bands.h"
#include "base/resize/plane_resize.h"
#include "engine/image/blend.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

// A layout without planes means that the format is refused; LsImage_Alloc turns it into
// PERR_UNSUPPORTED.
FormatLayout WorkLayout(uint32_t format) {
  switch (format) {
    case PIXEL_SUM4X32:
      return {1, {PlaneLayout{16}}};
    case PIXEL_BGR24:
    case PIXEL_RGB24:
    case PIXEL_RGBA32:
    case PIXEL_YUYV:
    case PIXEL_YUYV_ALT:
    case PIXEL_I420:
    case PIXEL_I422H:
    case PIXEL_GRAY:
    case PIXEL_NV12:
    case PIXEL_NV21:
    case PIXEL_SP422:
    case PIXEL_SP422_ALT:
      return PixelFormat_GetLayout(format);
    default:
      return {};
  }
}

bool IsColour(uint32_t format) { return PixelFormat_IsSemiPlanar420(format) || LsImage_IsPacked(format); }

}  // namespace

Result LsImage_Alloc(MemMgr* memory, Size size, uint32_t format, OwnedImage& image) {
  image.reset();
  if (size.width < 1 || size.height < 1) return PERR_INVALID_ARG;
  const FormatLayout layout = WorkLayout(format);
  if (layout.planeCount == 0) return PERR_UNSUPPORTED;

  PlaneImage shape{format, size.width & ~1, size.height & ~1};
  // Entry n is where plane n starts, and the entry after the last plane is the size of the whole
  // block, so four entries serve up to three planes.
  std::array<size_t, 4> offsets{};
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    // Rows are padded to a multiple of 4 bytes: a BGR24 row of 6 pixels takes 18 bytes and gets a
    // pitch of 20.
    const int64_t pitch = AlignUp(layout.planes[plane].rowBytes(shape.i32Width), 4);
    if (pitch > INT32_MAX) return PERR_NO_MEMORY;
    shape.i32Pitch[plane] = static_cast<int32_t>(pitch);
    offsets[plane + 1] = offsets[plane] + pitch * layout.planes[plane].rows(shape.i32Height);
  }
  // The image gets its size and plane pointers only once the block exists, so a failure leaves it
  // without them.
  RETURN_IF_FAILED(image.block.allocate(offsets[layout.planeCount], memory));
  for (int plane = 0; plane < layout.planeCount; ++plane) shape.pPlane[plane] = image.block.data() + offsets[plane];
  static_cast<PlaneImage&>(image) = shape;
  return POK;
}

Result LsImage_AllocLike(const PlaneImage& model, OwnedImage& image) {
  if (!image.empty() && image.u32Format == model.u32Format && PlaneImage_Size(image) == PlaneImage_Size(model))
    return POK;
  // One pixel more, rounded down to even, is the model's side rounded up: 5 asks for 6 and gets 6,
  // while 6 asks for 7 and gets 6. The true size is set afterwards, so an odd last column or row
  // still has memory behind it.
  RETURN_IF_FAILED(LsImage_Alloc(nullptr, {model.i32Width + 1, model.i32Height + 1}, model.u32Format, image));
  image.i32Width = model.i32Width;
  image.i32Height = model.i32Height;
  return POK;
}

Result LsImage_Copy(const PlaneImage& dst, const PlaneImage& src) {
  // Formats that differ pass this test, so that PlaneImage_Copy reports the mismatch.
  if (src.u32Format == dst.u32Format && !IsColour(src.u32Format) && src.u32Format != PIXEL_GRAY)
    return PERR_UNSUPPORTED;
  return PlaneImage_Copy(dst, src);
}

Result LsImage_ResizeSemiPlanar(const PlaneImage& src, const PlaneImage& dst) {
  Buffer<uint16_t> work;
  RETURN_IF_FAILED(work.allocate(ImgResize_ImageWorkSize(dst.i32Width)));
  return ImgResize_SemiPlanarBilinear(work.span(), &src, &dst) == PRIM_OK ? POK : PERR_INVALID_ARG;
}

Result LsImage_SmoothBinomial(const PlaneImage& src, const PlaneImage& dst, ConstView<uint8_t> mask) {
  if (!IsColour(src.u32Format)) return PERR_UNSUPPORTED;
  const int channels = LsImage_IsPacked(src.u32Format) ? 3 : 1;
  const View<uint8_t> from = PlaneImage_Plane(src, 0), to = PlaneImage_Plane(dst, 0);
  // The taps reach one pixel each way, so the outermost rows and columns are not written. `src`
  // and `dst` must be different images, since each row still reads the one above it.
  for (int y = 1; y < mask.height - 1; ++y) {
    const auto column = [&](int byte) { return from.at(byte, y - 1) + 2 * from.at(byte, y) + from.at(byte, y + 1); };
    for (int x = 1; x < mask.width - 1; ++x) {
      if (mask.at(x, y) == 0) continue;
      for (int byte = channels * x; byte < channels * (x + 1); ++byte) {
        // The weights add up to 16, and the 8 rounds: a lone 160 among zeros counts four times and
        // gives (640 + 8) >> 4 = 40.
        to.at(byte, y) = (column(byte - channels) + 2 * column(byte) + column(byte + channels) + 8) >> 4;
      }
    }
  }
  return POK;
}

Result LsImage_SmoothSeam(TaskPool* pool, const PlaneImage& image, const PlaneImage& work, ConstView<uint8_t> seam,
                          int radius) {
  if (!IsColour(image.u32Format)) return PERR_UNSUPPORTED;
  if (LsImage_IsPacked(image.u32Format)) {
    RETURN_IF_FAILED(LsImage_Copy(work, image));
    return LsImage_SmoothBinomial(work, image, seam);
  }
  const View<uint8_t> luma = PlaneImage_Plane(image, 0), mean = PlaneImage_Plane(work, 0);
  // The mean covers the whole luma plane in `work`; the step below takes it over only where the
  // seam is set.
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, luma, mean, radius));
  const auto pick = [](uint8_t sharp, uint8_t smooth, uint8_t onSeam) { return onSeam ? smooth : sharp; };
  Pointwise_Apply(pool, seam.size(), luma, pick, luma, mean, seam);
  return POK;
}

void LsImage_BlendByMask(TaskPool* pool, const PlaneImage& sharp, const PlaneImage& blurred, ConstView<uint8_t> mask) {
  const LsYuv from(sharp), to(blurred);
  ImageMat_BlendByMask(pool, from.luma, to.luma, to.luma, mask);
  RunBands(pool, to.chroma.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      for (int x = 0; x < to.chroma.width; ++x) {
        const int share = mask.at(2 * x, 2 * y);
        Pixel2& pair = to.chroma.at(x, y);
        // With a share of 128, 100 and 200 give (12700 + 25600 + 128) >> 8 = 150.
        for (const int i : {0, 1}) pair[i] = ((255 - share) * from.chroma.at(x, y)[i] + share * pair[i] + 128) >> 8;
      }
    }
  });
}

}  // namespace zeph
