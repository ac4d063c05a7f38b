/*
 * Maps each destination position to a pair of source samples and a fraction, and resizes with
 * these taps. Shrinking takes bytes through two fixed-point passes, rows first and columns second,
 * and rounds to bytes once at the end; enlarging works on one row of floats at a time. Exact
 * factors of two have loops of their own with the taps' weights built in.
 */
#include "engine/image/filters/guided_resample.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// After the first pass a value is at most 255 * 128 = 32640, which fits the uint16_t of the mixed
// row.
constexpr int kWeightBits = 7;
constexpr int kFullWeight = 1 << kWeightBits;

// A fraction of 0.25 gives 32. One just below 1 rounds up to 128, which a byte still holds.
int WeightOf(GuidedTap tap) { return static_cast<int>(tap.fraction * kFullWeight + 0.5f); }

uint8_t RoundBothPasses(int sum) {
  return static_cast<uint8_t>((sum + kFullWeight * kFullWeight / 2) >> (2 * kWeightBits));
}

ZEPH_VECTORISED void MixRows(const uint8_t* upper, const uint8_t* lower, uint8_t weight, uint16_t* __restrict mixed,
                             int width) {
  for (int x = 0; x < width; ++x)
    mixed[x] = static_cast<uint16_t>(upper[x] * (kFullWeight - weight) + lower[x] * weight);
}

// At exactly half the width each tap falls midway, at 2x + 0.5, so both samples weigh 64 of 128.
ZEPH_VECTORISED void HalveRow(const uint16_t* mixed, uint8_t* __restrict dst, int width) {
  for (int x = 0; x < width; ++x) dst[x] = RoundBothPasses((mixed[2 * x] + mixed[2 * x + 1]) * (kFullWeight / 2));
}

void ShrinkRow(const uint16_t* mixed, int srcWidth, std::span<const GuidedTap> taps, uint8_t* __restrict dst) {
  if (srcWidth == 2 * std::ssize(taps)) return HalveRow(mixed, dst, srcWidth / 2);
  for (const GuidedTap& tap : taps) {
    *dst++ = RoundBothPasses(mixed[tap.index] * kFullWeight + (mixed[tap.next] - mixed[tap.index]) * WeightOf(tap));
  }
}

// Output centres fall a quarter and three quarters of the way between two samples. The first and
// the last lie outside the outermost sample centres and repeat those samples.
ZEPH_VECTORISED void DoubleRow(const float* __restrict src, int width, float* __restrict dst) {
  dst[0] = src[0];
  for (int x = 0; x < width - 1; ++x) {
    const float step = src[x + 1] - src[x];
    dst[2 * x + 1] = src[x] + 0.25f * step;
    dst[2 * x + 2] = src[x] + 0.75f * step;
  }
  dst[2 * width - 1] = src[width - 1];
}

}  // namespace

GuidedTap GuidedFilter_TapAt(int position, int srcLength, int dstLength) {
  if (srcLength == dstLength) return {position, position, 0};
  const float scale = static_cast<float>(srcLength) / static_cast<float>(dstLength);
  // Position 1 of 2 over 5 samples gives 2.5 * 1.5 - 0.5 = 3.25, a quarter of the way from sample
  // 3 to 4. Enlarging can put the first positions before sample 0, hence the lower bound.
  const float source = std::max(scale * (static_cast<float>(position) + 0.5f) - 0.5f, 0.0f);
  const int index = SaturateCast<int>(source);
  // From the last centre on there is no next sample, so the tap names the last one twice.
  if (index >= srcLength - 1) return {srcLength - 1, srcLength - 1, 0};
  return {index, index + 1, source - static_cast<float>(index)};
}

Result GuidedFilter_BuildTaps(Buffer<GuidedTap>& taps, int srcLength, int dstLength, MemMgr* memory) {
  RETURN_IF_FAILED(taps.allocate(dstLength, memory));
  for (int position = 0; position < dstLength; ++position)
    taps[position] = GuidedFilter_TapAt(position, srcLength, dstLength);
  return POK;
}

Result GuidedFilter_DownsampleU8(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  Buffer<GuidedTap> columns;
  RETURN_IF_FAILED(GuidedFilter_BuildTaps(columns, src.width, dst.width, memory));
  return RunBands(pool, dst.height, [&](RowRange rows) -> Result {
    Buffer<uint16_t> mixed;
    RETURN_IF_FAILED(mixed.allocate(src.width, memory));
    for (int y = rows.begin; y < rows.end; ++y) {
      const GuidedTap tap = GuidedFilter_TapAt(y, src.height, dst.height);
      MixRows(src.row(tap.index), src.row(tap.next), static_cast<uint8_t>(WeightOf(tap)), mixed.data(), src.width);
      ShrinkRow(mixed.data(), src.width, columns.span(), dst.row(y));
    }
    return POK;
  });
}

void GuidedFilter_UpsampleRow(const float* src, int srcWidth, std::span<const GuidedTap> taps, float* dst) {
  if (std::ssize(taps) == srcWidth) return PMemCpy(dst, src, srcWidth * sizeof(float));
  if (std::ssize(taps) == 2 * srcWidth) return DoubleRow(src, srcWidth, dst);
  for (const GuidedTap& tap : taps) *dst++ = src[tap.index] + tap.fraction * (src[tap.next] - src[tap.index]);
}

}  // namespace zeph
