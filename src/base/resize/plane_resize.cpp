/*
 * Resizes 8-bit planes bilinearly or to the nearest pixel, and 4:2:0 images whose chroma is point
 * sampled in both cases. The luma step builds column tables in the caller's work buffer, and
 * images that keep their layout use the same tables to find their chroma, so luma has to come
 * first. The conversions to three planes resize luma in the same way but locate chroma with a
 * fixed-point sampler of their own. The stripe functions limit the work to a range of destination
 * rows, while positions still follow from the full image sizes.
 */
#include "base/resize/plane_resize.h"

#include <optional>

#include "base/resize/resize_rows.h"

namespace zeph {
namespace {

enum class LumaFilter { kBilinear, kNearest };

// A null image counts as one without planes, so callers may pass their pointers on untested.
bool HasPlanes(const PlaneImage* image, int count) {
  return image && std::all_of(image->pPlane, image->pPlane + count, [](const uint8_t* plane) { return plane; });
}

bool CanSample(ConstView<uint8_t> src) { return !src.empty() && src.width <= kResizeMaxSourceWidth; }

View<uint8_t> Luma(const PlaneImage& image) {
  return {image.pPlane[0], image.i32Width, image.i32Height, image.i32Pitch[0]};
}

/// A 4:2:0 chroma plane of pairs (Pixel2) or of single samples (uint8_t).
template <typename T>
View<T> Chroma(const PlaneImage& image, int plane) {
  // A chroma pitch of 0 is derived from the luma pitch: for 640, pairs take 640 and single samples
  // 320. The luma pitch has no such default.
  const int pitch = image.i32Pitch[plane] != 0 ? image.i32Pitch[plane] : image.i32Pitch[0] >> (sizeof(T) == 1);
  // Odd sides round down, so a luma width of 5 has two chroma samples.
  return {reinterpret_cast<T*>(image.pPlane[plane]), image.i32Width / 2, image.i32Height / 2, pitch};
}

/// The work buffer holds the two row buffers, then the column tables.
ResizeColumns ResizeLuma(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst, LumaFilter filter,
                         ResizeRounding rounding, RowRange rows) {
  // The tables start after two rows of dst.width elements. Callers must have checked the size of
  // `work`, and must leave it alone while the returned columns are in use.
  const ResizeColumns columns = ImgResize_MapColumns(&work[size_t{2} * dst.width], src.width, dst.width, rounding);
  if (filter == LumaFilter::kBilinear) {
    ImgResize_BilinearRows(src, dst, columns, work.data(), rows);
  } else {
    ImgResize_NearestRows(src, dst, columns, rows);
  }
  return columns;
}

/// Each chroma sample is the one that covers the upper left luma neighbour of its block's first pixel.
template <typename T>
void SampleChroma(const PlaneImage& src, const PlaneImage& dst, int plane, const ResizeColumns& columns,
                  RowRange rows) {
  const View<T> from = Chroma<T>(src, plane), to = Chroma<T>(dst, plane);
  // A chroma row belongs to a stripe that touches either of its two luma rows. Stripes 0..5 and
  // 5..10 both write chroma row 2, with equal values, so splitting at even rows avoids the double
  // work.
  for (int y = rows.begin / 2; y < std::min((rows.end + 1) / 2, to.height); ++y) {
    const int lumaRow = ImgResize_MapPosition(2 * y, src.i32Height, dst.i32Height).first;
    // With an odd source height the last luma row has no chroma: row 4 of 5 would give chroma row
    // 2, and is clamped to row 1. Columns are clamped likewise.
    const T* in = from.row(std::min(lumaRow / 2, from.height - 1));
    T* out = to.row(y);
    for (int x = 0; x < to.width; ++x) out[x] = in[std::min(columns.first[2 * x] / 2, from.width - 1)];
  }
}

template <typename ChromaSample>
int32_t Resize420(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst, LumaFilter filter,
                  std::optional<RowRange> stripe = {}) {
  // Pairs need luma and one chroma plane; single samples need two chroma planes.
  constexpr int kPlanes = sizeof(ChromaSample) == 2 ? 2 : 3;
  if (!work.data() || !HasPlanes(src, kPlanes) || !HasPlanes(dst, kPlanes)) return PRIM_ERR_NULL;
  if (work.size() < ImgResize_ImageWorkSize(dst->i32Width) || !CanSample(Luma(*src))) return PRIM_ERR_IMAGE;
  // Nothing to write is a success, but null planes and a short work buffer have been reported by
  // then.
  if (Luma(*dst).empty()) return PRIM_OK;
  const RowRange rows = stripe.value_or(RowRange{0, dst->i32Height});
  const ResizeColumns columns = ResizeLuma(work, Luma(*src), Luma(*dst), filter, ResizeRounding::kSeparate, rows);
  // A source one pixel wide or high has no chroma sample to read. The destination's luma is then
  // written and its chroma left as it was.
  if (Chroma<ChromaSample>(*src, 1).empty()) return PRIM_OK;
  for (int plane = 1; plane < kPlanes; ++plane) SampleChroma<ChromaSample>(*src, *dst, plane, columns, rows);
  return PRIM_OK;
}

int32_t ResizePlane(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst, LumaFilter filter,
                    RowRange rows) {
  if (!work.data() || !src.data || !dst.data) return PRIM_ERR_NULL;
  if (work.size() < ImgResize_PlaneWorkSize(dst.width) || !CanSample(src)) return PRIM_ERR_IMAGE;
  if (!dst.empty()) ResizeLuma(work, src, dst, filter, ResizeRounding::kFused, rows);
  return PRIM_OK;
}

/// Steps from the corner in 16.16 fixed point.
class CornerSampler {
 public:
  // The step is rounded to nearest, and `dstSize` must be positive. From 2 to 3 it is 43691, so
  // positions 0, 1, 2 take samples 0, 0, 1.
  CornerSampler(int srcSize, int dstSize)
      : step_(((int64_t{srcSize} << 16) + dstSize / 2) / dstSize), last_(srcSize - 1) {}
  int operator()(int position) const { return static_cast<int>(std::min(position * step_ >> 16, last_)); }

 private:
  int64_t step_, last_;
};

int32_t ResizeToI420(std::span<uint16_t> work, size_t workSize, const PlaneImage& src, const PlaneImage& dst,
                     int uByte) {
  if (!work.data() || !HasPlanes(&src, 2) || !HasPlanes(&dst, 3)) return PRIM_ERR_NULL;
  // Sides of at least 3 give each chroma plane at least one sample, so the samplers below never
  // divide by zero.
  if (work.size() < workSize || std::min({src.i32Width, src.i32Height, dst.i32Width, dst.i32Height}) <= 2) {
    return PRIM_ERR_IMAGE;
  }
  RETURN_IF_FAILED(ImgResize_PlaneBilinear(work, Luma(src), Luma(dst)));

  const View<Pixel2> pairs = Chroma<Pixel2>(src, 1);
  const View<uint8_t> u = Chroma<uint8_t>(dst, 1), v = Chroma<uint8_t>(dst, 2);
  const CornerSampler column(pairs.width, u.width), row(pairs.height, u.height);
  for (int y = 0; y < u.height; ++y) {
    const Pixel2* in = pairs.row(row(y));
    for (int x = 0; x < u.width; ++x) {
      const Pixel2 pair = in[column(x)];
      // `uByte` is the place of U within a source pair, 0 or 1; V is the other byte.
      u.at(x, y) = pair[uByte];
      v.at(x, y) = pair[1 - uByte];
    }
  }
  return PRIM_OK;
}

}  // namespace

int32_t ImgResize_PlaneBilinear(std::span<uint16_t> work, ConstView<uint8_t> src, View<uint8_t> dst) {
  return ResizePlane(work, src, dst, LumaFilter::kBilinear, {0, dst.height});
}

// Just the first plane, its pitch and the size are used; the format code is not looked at.
int32_t ImgResize_GrayBilinearStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                     RowRange rows) {
  return ResizePlane(work, Luma(src), Luma(dst), LumaFilter::kBilinear, rows);
}

int32_t ImgResize_GrayNearestStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                    RowRange rows) {
  return ResizePlane(work, Luma(src), Luma(dst), LumaFilter::kNearest, rows);
}

// Each call rebuilds the column tables in `work`, so stripes that run at the same time need
// separate work buffers.
int32_t ImgResize_SemiPlanarBilinearStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                           RowRange rows) {
  return Resize420<Pixel2>(work, &src, &dst, LumaFilter::kBilinear, rows);
}

int32_t ImgResize_SemiPlanarNearestStripe(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst,
                                          RowRange rows) {
  return Resize420<Pixel2>(work, &src, &dst, LumaFilter::kNearest, rows);
}

int32_t ImgResize_SemiPlanarBilinear(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst) {
  return Resize420<Pixel2>(work, src, dst, LumaFilter::kBilinear);
}

int32_t ImgResize_SemiPlanarNearest(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst) {
  return Resize420<Pixel2>(work, src, dst, LumaFilter::kNearest);
}

// Planes are matched by index and not swapped, so the destination has its two chroma planes in the
// order of the source.
int32_t ImgResize_PlanarBilinear420(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst) {
  return Resize420<uint8_t>(work, src, dst, LumaFilter::kBilinear);
}

int32_t ImgResize_NV21ToI420(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst) {
  // V comes first in NV21, so U is byte 1. Callers have to supply half a width more scratch than
  // for NV12; the max keeps a negative width from turning into a huge unsigned term.
  return ResizeToI420(work, ImgResize_PlaneWorkSize(dst.i32Width) + std::max(dst.i32Width / 2, 0), src, dst, 1);
}

int32_t ImgResize_NV12ToI420(std::span<uint16_t> work, const PlaneImage& src, const PlaneImage& dst) {
  return ResizeToI420(work, ImgResize_PlaneWorkSize(dst.i32Width), src, dst, 0);
}

}  // namespace zeph
