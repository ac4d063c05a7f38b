/*
 * Resamples 8-bit rows by mapping each destination position to two source neighbours and a weight.
 * Columns are mapped once into arrays that every row reuses, while rows are mapped as the loops
 * reach them. The bilinear path stretches source rows to 16 bits, keeps the latest two in a
 * RowPairCache and blends them downwards. The nearest path copies single samples and repeats whole
 * rows where it can.
 */
#include "base/resize/resize_rows.h"

#include <cmath>

#include "base/numeric.h"
#include "base/resize/row_pair_cache.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kWholeWeight = 256;
constexpr int kHalfWeight = 128;

ZEPH_VECTORISED void BlendRows(const uint16_t* __restrict upper, const uint16_t* __restrict lower,
                               uint8_t* __restrict dst, int count, uint16_t upperWeight, uint16_t lowerWeight) {
  for (int x = 0; x < count; ++x) {
    // The full range fits: 255 * 256 * 256 >> 16 is 255. Upper 25600 (100 * 256) and lower 51200
    // (200 * 256) with weights 192 and 64 give 8192000 >> 16 = 125.
    dst[x] = static_cast<uint8_t>((uint32_t{upper[x]} * upperWeight + uint32_t{lower[x]} * lowerWeight) >> 16);
  }
}

}  // namespace

// From 4 to 8 pixels, position 1 has its centre at 1.5 * 0.5 = 0.75, so source is 0.25 and the tap
// is {0, 1, 64}. Position 7 gives 3.25, and its second neighbour 4 is cut to 3. Both neighbours
// are then pixel 3, so the weight of 64 has no effect.
ResizeTap ImgResize_MapPosition(int position, int srcSize, int dstSize, ResizeRounding rounding) {
  const float scale = static_cast<float>(srcSize) / static_cast<float>(dstSize);
  const float centre = static_cast<float>(position) + 0.5f;
  const auto map = [&](float offset) {
    return rounding == ResizeRounding::kFused ? std::fmaf(centre, scale, offset) : centre * scale + offset;
  };
  const float source = map(-0.5f);
  const int first = Clamp(SaturateCast<int>(source), 0, srcSize - 1);
  const int second = std::min(SaturateCast<int>(map(0.5f)), srcSize - 1);
  return {first, second, SaturateCast<uint8_t>(std::fabs(source - static_cast<float>(first)) * kWholeWeight)};
}

ResizeColumns ImgResize_MapColumns(uint16_t* storage, int srcWidth, int dstWidth, ResizeRounding rounding) {
  // Three arrays of dstWidth elements lie one after another, and the returned columns point into
  // them, so `storage` has to outlive the result.
  uint16_t *weight = storage, *first = weight + dstWidth, *second = first + dstWidth;
  for (int x = 0; x < dstWidth; ++x) {
    const ResizeTap tap = ImgResize_MapPosition(x, srcWidth, dstWidth, rounding);
    weight[x] = static_cast<uint16_t>(tap.weight);
    first[x] = static_cast<uint16_t>(tap.first);
    second[x] = static_cast<uint16_t>(tap.second);
  }
  return {weight, first, second, dstWidth};
}

void ImgResize_InterpRow(const uint8_t* src, uint16_t* row, const ResizeColumns& columns) {
  const auto [weight, first, second, count] = columns;
  for (int x = 0; x < count; ++x) {
    const int left = src[first[x]];
    // The difference may be negative, hence the signed arithmetic, but the sum stays within
    // 0..65280. With left 200, right 100 and weight 64 it is 51200 - 6400 = 44800, which is 175 *
    // 256.
    row[x] = static_cast<uint16_t>(left * kWholeWeight + (src[second[x]] - left) * weight[x]);
  }
}

void ImgResize_BlendRows(const uint16_t* upper, const uint16_t* lower, uint8_t* dst, int count, int weight) {
  BlendRows(upper, lower, dst, count, static_cast<uint16_t>(kWholeWeight - weight), static_cast<uint16_t>(weight));
}

void ImgResize_SampleRow(const uint8_t* src, uint8_t* row, const ResizeColumns& columns) {
  const auto [weight, first, second, count] = columns;
  for (int x = 0; x < count; ++x) row[x] = src[weight[x] < kHalfWeight ? first[x] : second[x]];
}

void ImgResize_SelectRow(const uint8_t* upper, const uint8_t* lower, uint8_t* dst, int count, int weight) {
  std::copy_n(weight < kHalfWeight ? upper : lower, count, dst);
}

void ImgResize_BilinearRows(ConstView<uint8_t> src, View<uint8_t> dst, const ResizeColumns& columns,
                            uint16_t* rowBuffers, RowRange rows) {
  RowPairCache cache(rowBuffers, dst.width);
  for (int y = rows.begin; y < rows.end; ++y) {
    const ResizeTap tap = ImgResize_MapPosition(y, src.height, dst.height);
    // When the destination moves down to the next source pair, the old lower row becomes the upper
    // one, and only the new lower row is resampled.
    cache.load(tap.first, tap.second, [&](int row, uint16_t* out) { ImgResize_InterpRow(src.row(row), out, columns); });
    ImgResize_BlendRows(cache.upper(), cache.lower(), dst.row(y), dst.width, tap.weight);
  }
}

void ImgResize_NearestRows(ConstView<uint8_t> src, View<uint8_t> dst, const ResizeColumns& columns, RowRange rows) {
  // No source row is -1, so the first row of a range is always sampled and never copied from a row
  // above the range, which another stripe may still be writing.
  for (int y = rows.begin, previous = -1; y < rows.end; ++y) {
    const ResizeTap tap = ImgResize_MapPosition(y, src.height, dst.height);
    const int nearest = tap.weight < kHalfWeight ? tap.first : tap.second;
    if (std::exchange(previous, nearest) == nearest) {
      std::copy_n(dst.row(y - 1), dst.width, dst.row(y));
    } else {
      ImgResize_SampleRow(src.row(nearest), dst.row(y), columns);
    }
  }
}

}  // namespace zeph
