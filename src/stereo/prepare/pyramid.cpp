/*
 * Converts an image to BGR and gray, and halves planes of either kind for the next pyramid level.
 * The halving filters vertically into a row of 16-bit sums, then horizontally from that row, and
 * rounds only at the end. Gray and BGR share it: colour is handled as bytes with a channel count,
 * so widths inside it are in bytes.
 */
#include "stereo/prepare/pyramid.h"

#include "base/border.h"
#include "base/plane_image.h"
#include "engine/image/color_convert.h"

namespace zeph {
namespace {

template <typename At>
int Binomial5(const At& at) {
  return at(-2) + 4 * at(-1) + 6 * at(0) + 4 * at(1) + at(2);
}

template <int kChannels>
Result PyrDown(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  // The number of columns that may be read: 7 for a width of 7 and also for 8, so an even width
  // loses its last column.
  const int readWidth = (src.width / kChannels - 1) | 1;
  return RunBands(pool, dst.height, [&](RowRange rows) -> Result {
    Buffer<uint16_t> columns;
    RETURN_IF_FAILED(columns.allocate(src.width));
    for (int y = rows.begin; y < rows.end; ++y) {
      for (int i = 0; i < src.width; ++i) {
        // The taps add up to 16, so a column sum is at most 4080. It is kept unrounded for the
        // second pass.
        columns[i] = Binomial5([&](int offset) { return src.at(i, Border_Replicate(2 * y + offset, src.height)); });
      }
      for (int i = 0; i < dst.width; ++i) {
        const auto column = [&](int offset) {
          // Steps in whole pixels to stay within one channel. For byte 7 of a BGR row, pixel 2 and
          // channel 1, the centre tap reads source pixel 4 at byte 13.
          return columns[Border_Replicate(i / kChannels * 2 + offset, readWidth) * kChannels + i % kChannels];
        };
        // Two passes of weight 16 make 256, and 128 is half of that for rounding.
        dst.at(i, y) = (Binomial5(column) + 128) >> 8;
      }
    }
    return POK;
  });
}

}  // namespace

Result Stereo_YuvToBgr(TaskPool* pool, const PlaneImage& image, View<Pixel3> bgr) {
  const ConstView<uint8_t> luma = PlaneImage_Plane(image, 0);
  const ConstView<Pixel2> chroma = PlaneImage_Plane(image, 1).as<Pixel2>();
  const int shift = image.u32Format == PIXEL_NV21 ? 1 : 0;
  return RunBands(pool, luma.height, [&](RowRange rows) -> Result {
    Plane<Pixel2> pairs;
    RETURN_IF_FAILED(pairs.allocate({luma.width, 1}));
    for (int y = rows.begin; y < rows.end; ++y) {
      // Repeats subsampled chroma so that the converter gets one pair per luma pixel.
      for (int x = 0; x < luma.width; ++x) pairs.at(x, 0) = chroma.at(x >> shift, y >> shift);
      ImgPlane_YVUFullToBGR24(nullptr, luma.rows({y, y + 1}), pairs, bgr.rows({y, y + 1}));
    }
    return POK;
  });
}

void Stereo_BgrToGray(TaskPool* pool, ConstView<Pixel3> bgr, View<uint8_t> gray) {
  Stereo_ForEachRow(pool, {bgr.size()}, [&](int y, PixelSpan) {
    std::transform(bgr.row(y), bgr.row(y) + bgr.width, gray.row(y), [](const Pixel3& pixel) {
      // The weights for B, G and R add up to 16384, so white stays 255, and 8192 rounds to
      // nearest.
      return (1868 * pixel[0] + 9617 * pixel[1] + 4899 * pixel[2] + 8192) >> 14;
    });
  });
}

Result Stereo_PyrDownGray(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return PyrDown<1>(pool, src, dst);
}

Result Stereo_PyrDownBgr(TaskPool* pool, ConstView<Pixel3> src, View<Pixel3> dst) {
  return PyrDown<3>(pool, src.as<uint8_t>(), dst.as<uint8_t>());
}

}  // namespace zeph
