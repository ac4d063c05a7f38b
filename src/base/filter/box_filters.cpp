/*
 * Smooths 8-bit samples with box means in three ways. ImgFilter_BoxMean splits the rows into bands
 * on a pool. The odd-sized filters slide a window down the image, with a ring of row sums and a
 * running sum for each column in the caller's buffers. The YUYV filter works in place with one
 * integral image for each component.
 */
#include "base/filter/box_filters.h"

#include "base/bands.h"
#include "base/box_sum.h"
#include "base/measure/integral.h"

namespace zeph {
namespace {

// A row of 257 samples of 255 sums to 65535, the largest 16-bit value.
constexpr int kMaxOddSize = 257;  // the row sums have 16 bits
constexpr int kOddMeanBits = 23;

template <int Stride>
void RowSum(const uint8_t* row, uint16_t* sums, int radius, int count) {
  const auto at = [&](int x) { return row[Stride * Border_Replicate(x, count)]; };
  int sum = 0;
  // Starts with all but the rightmost sample of the first window; the loop adds that one, stores
  // the sum and drops the leftmost.
  for (int x = -radius; x < radius; ++x) sum += at(x);
  for (int x = 0; x < count; ++x) {
    sum += at(x + radius);
    sums[x] = static_cast<uint16_t>(sum);
    sum -= at(x - radius);
  }
}

/// The ring keeps the sums of the rows in the window, so the source may be overwritten as it goes.
template <typename Pixel>
int32_t MeanOdd(ConstView<Pixel> src, View<Pixel> dst, BoxMeanWork work, int size) {
  if (!src.data || !dst.data || !work.columnSums || !work.rowSums) return PRIM_ERR_NULL;
  if (!SameSize(src, dst) || std::min(src.width, src.height) < 4 || size < 3 || size % 2 == 0) return PRIM_ERR_IMAGE;
  // Cuts the window to the largest odd size within the width, 7 for a width of 8. This comes
  // before the limit check, so size 999 passes on an image 100 wide.
  if (size > src.width) size = (src.width - 1) | 1;
  if (size > kMaxOddSize) return PRIM_ERR_IMAGE;

  const int radius = size / 2;
  // Rounded down, as is the product below: a flat 255 at size 3 gives 254. The product stays
  // within 255 << 23 and so fits 32 bits.
  const uint32_t reciprocal = (1u << kOddMeanBits) / (size * size);
  const View<uint16_t> ring = PackedView(work.rowSums, src.width, size);
  View_Fill(ring, 0);
  std::fill_n(work.columnSums, src.width, 0);
  for (int entering = -radius; entering < src.height + radius; ++entering) {
    uint16_t* sums = ring.row((entering + radius) % size);
    // This slot holds the row that entered `size` steps ago, or zeros at the start. It must be
    // subtracted before RowSum overwrites it.
    for (int x = 0; x < src.width; ++x) work.columnSums[x] -= sums[x];
    const uint8_t* row = src.template as<uint8_t>().row(Border_Replicate(entering, src.height));
    RowSum<sizeof(Pixel)>(row, sums, radius, src.width);
    for (int x = 0; x < src.width; ++x) work.columnSums[x] += sums[x];
    if (entering < radius) continue;
    uint8_t* out = dst.template as<uint8_t>().row(entering - radius);
    // Writes the first byte of each pixel only; in a two-byte pixel the other keeps its value.
    for (int x = 0; x < src.width; ++x) out[x * sizeof(Pixel)] = work.columnSums[x] * reciprocal >> kOddMeanBits;
  }
  return PRIM_OK;
}

/// One component of a YUYV image, whose samples lie `stride` bytes apart from `offset` on.
void MeanComponent(View<uint8_t> bytes, int offset, int stride, uint32_t* storage, int log2Size) {
  const int size = 1 << log2Size, samples = bytes.width / stride;
  // Chroma has half as many samples in a row, so its window is half as wide. For size 4, luma
  // averages 4 x 4 samples with shift 4 and chroma 2 x 4 with shift 3.
  const int windowWidth = 2 * size / stride, shift = stride == 2 ? 2 * log2Size : 2 * log2Size - 1;
  const View<uint32_t> integral = PackedView(storage, samples + 1, bytes.height + 1);
  // The integral is finished before the first write, which makes working in place possible.
  Integral_Build(integral, {0, 0, samples, bytes.height},
                 [&](int x, int y) { return bytes.at(offset + stride * x, y); });
  // Results go to the middle of each window, so the first and last size / 2 rows keep their source
  // values.
  for (int y = 0; y < bytes.height - size; ++y) {
    const uint32_t *top = integral.row(y), *bottom = integral.row(y + size);
    for (int x = 0; x < samples - windowWidth; ++x) {
      // Unsigned differences stay right even if the integral wraps, provided the sum of the window
      // itself fits 32 bits.
      const uint64_t sum = bottom[x + windowWidth] - bottom[x] - top[x + windowWidth] + top[x];
      bytes.at(offset + stride * (x + windowWidth / 2), y + size / 2) = (sum + (uint64_t{1} << (shift - 1))) >> shift;
    }
  }
}

}  // namespace

int32_t ImgFilter_BoxMean(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int radius) {
  if (!src.data || !dst.data) return PRIM_ERR_NULL;
  if (!SameSize(src, dst) || radius < 0) return PRIM_ERR_IMAGE;
  if (radius > src.width) radius = (src.width - 1) | 1;
  const auto band = [&](RowRange rows) { return BoxMean_Rows(src, dst, radius, BoxRounding::kNearest, rows); };
  return RunBands(pool, kMaxBands, src.height, band) == POK ? PRIM_OK : PRIM_ERR_NO_MEMORY;
}

void ImgFilter_BoxRowSum(const uint8_t* row, uint16_t* sums, int radius, int count) {
  RowSum<1>(row, sums, radius, count);
}
void ImgFilter_BoxRowSum2(const uint8_t* row, uint16_t* sums, int radius, int count) {
  RowSum<2>(row, sums, radius, count);
}

int32_t ImgFilter_BoxMeanOdd(ConstView<uint8_t> src, View<uint8_t> dst, BoxMeanWork work, int size) {
  return MeanOdd(src, dst, work, size);
}

int32_t ImgFilter_BoxMeanOdd2(View<Pixel2> samples, BoxMeanWork work, int size) {
  // A null view passes this test so that MeanOdd can report PRIM_ERR_NULL.
  if (samples.data && samples.width % 2 != 0) return PRIM_ERR_IMAGE;
  return MeanOdd<Pixel2>(samples, samples, work, size);
}

int32_t ImgFilter_BoxMeanYUYV(View<Pixel2> image, const std::array<uint32_t*, 3>& integrals, int log2Size) {
  if (log2Size < 1) return PRIM_ERR_IMAGE;
  if (!image.data || !integrals[0] || !integrals[1] || !integrals[2]) return PRIM_ERR_NULL;
  // The limit of 30 is tested first because a larger shift would overflow int. A window that is
  // not smaller than both sides leaves the image as it is and counts as success.
  if (log2Size > 30 || 1 << log2Size >= std::min(image.width, image.height)) return PRIM_OK;
  MeanComponent(image.as<uint8_t>(), 0, 2, integrals[0], log2Size);
  MeanComponent(image.as<uint8_t>(), 1, 4, integrals[1], log2Size);
  MeanComponent(image.as<uint8_t>(), 3, 4, integrals[2], log2Size);
  return PRIM_OK;
}

}  // namespace zeph
