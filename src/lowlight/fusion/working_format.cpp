/*
 * Converts frames by treating each format as three channels, Y, U and V, with a start offset and a
 * step in bytes. One routine then handles all pairs of layouts: each destination row is the
 * average of two source rows, which may be the same row. Shifts of 0 or 1 express whether a chroma
 * row covers one or two picture rows.
 */
#include "lowlight/fusion/working_format.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

/// Where the samples of Y, U or V lie.
struct Channel {
  View<uint8_t> plane;
  int offset;  ///< of the first sample in a row, in bytes
  int step;    ///< from one sample to the next

  // Clamping to the last row is what repeats it when the destination is higher than the source.
  uint8_t* row(int y) const { return plane.row(std::min(y, plane.height - 1)) + offset; }
};

std::array<Channel, 3> ChannelsOf(const PlaneImage& image) {
  const View<uint8_t> first = PlaneImage_Plane(image, 0), second = PlaneImage_Plane(image, 1);
  switch (image.u32Format) {
    case PIXEL_YUYV:
      return {{{first, 0, 2}, {first, 1, 4}, {first, 3, 4}}};
    case PIXEL_YUYV_ALT:
      return {{{first, 1, 2}, {first, 0, 4}, {first, 2, 4}}};
    case PIXEL_NV12:
    case PIXEL_SP422:
      return {{{first, 0, 1}, {second, 0, 2}, {second, 1, 2}}};
    case PIXEL_NV21:
    case PIXEL_SP422_ALT:
      return {{{first, 0, 1}, {second, 1, 2}, {second, 0, 2}}};
    default:
      return {{{first, 0, 1}, {second, 0, 1}, {PlaneImage_Plane(image, 2), 0, 1}}};
  }
}

ZEPH_VECTORISED void AverageRows(const uint8_t* upper, const uint8_t* lower, int srcStep, uint8_t* __restrict out,
                                 int dstStep, int count) {
  // Averaging a row with itself returns it unchanged, as (v + v + 1) >> 1 is v, so plain copies
  // need no path of their own.
  for (int x = 0; x < count; ++x) out[x * dstStep] = (upper[x * srcStep] + lower[x * srcStep] + 1) >> 1;
}

/// A row of `src` or `dst` stands for 2^shift rows of the picture.
Result ConvertChannel(TaskPool* pool, const Channel& src, int srcShift, const Channel& dst, int dstShift) {
  return RunBands(pool, dst.plane.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // Row 5 of a 4:2:0 destination covers picture rows 10 and 11: a 4:2:2 source supplies both,
      // a 4:2:0 source its row 5 twice. Into 4:2:2, row 5 reads row 2 of a 4:2:0 source twice.
      const int top = y << dstShift, bottom = top + dstShift;
      AverageRows(src.row(top >> srcShift), src.row(bottom >> srcShift), src.step, dst.row(y), dst.step,
                  dst.plane.width / dst.step);
    }
  });
}

}  // namespace

Result Fusion_ConvertFrame(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  if (src.u32Format == dst.u32Format && src.i32Height == dst.i32Height) return LowLight_CopyImage(dst, src);
  const auto from = ChannelsOf(src), to = ChannelsOf(dst);
  // The flags serve as shifts: true means that a chroma row stands for two picture rows. Luma
  // below always uses 0.
  const int srcShift = Fusion_IsWorkingFormat(src.u32Format), dstShift = Fusion_IsWorkingFormat(dst.u32Format);
  RETURN_IF_FAILED(ConvertChannel(pool, from[0], 0, to[0], 0));
  RETURN_IF_FAILED(ConvertChannel(pool, from[1], srcShift, to[1], dstShift));
  return ConvertChannel(pool, from[2], srcShift, to[2], dstShift);
}

}  // namespace zeph
