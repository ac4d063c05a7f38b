/*
 * Resizes interleaved 8-bit planes bilinearly. Tables built beforehand hold, for each destination
 * column and row, two source indices and a weight. A worker blends source rows along the columns
 * into 16-bit rows, then blends two of those into each output row. Each worker call has its own
 * row storage and only reads the tables.
 */
#include "lowlight/fusion/upscale/chroma_scale.h"

#include "base/numeric.h"
#include "base/resize/row_pair_cache.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kWeightBits = 7, kUnitWeight = 1 << kWeightBits;

Result BuildTaps(MemMgr* memory, int srcLength, int dstLength, Buffer<FusionScaleTap>& taps) {
  RETURN_IF_FAILED(taps.allocate(dstLength, memory));
  const float ratio = static_cast<float>(srcLength) / static_cast<float>(dstLength);
  for (int index = 0; index < dstLength; ++index) {
    const float position = ratio * static_cast<float>(index);
    const int whole = SaturateCast<int>(position), last = srcLength - 1;
    const int weight = SaturateCast<int>((position - static_cast<float>(whole)) * kUnitWeight + 0.5f);
    // At or past the last source sample both indices are the last one with weight 0, so nothing
    // beyond it is read: scaling 4 to 8, index 6 lies at 3.0 and gives {3, 3, 0}.
    taps[index] = whole < last ? FusionScaleTap{whole, whole + 1, weight} : FusionScaleTap{last, last, 0};
  }
  return POK;
}

// Keeps the 7 fraction bits: 10 and 20 at weight 32 give 320 + 1280 = 1600, which is 12.5 * 128.
// The largest value, 255 * 128 = 32640, fits 16 bits.
template <int kChannels>
void BlendColumns(const uint8_t* in, std::span<const FusionScaleTap> columns, uint16_t* __restrict out) {
  for (const FusionScaleTap& tap : columns) {
    for (int channel = 0; channel < kChannels; ++channel) {
      const int first = in[tap.first * kChannels + channel], second = in[tap.second * kChannels + channel];
      *out++ = (second - first) * tap.weight + first * kUnitWeight;
    }
  }
}

ZEPH_VECTORISED void BlendRows(const uint16_t* upper, const uint16_t* lower, int weight, uint8_t* __restrict out,
                               int width) {
  constexpr int kShift = 2 * kWeightBits;
  for (int x = 0; x < width; ++x) {
    // The second weight adds 7 more bits, so the shift is 14 and half of 1 << 14 rounds. Two
    // inputs of 1600 give 212992 >> 14 = 13.
    out[x] = ((lower[x] - upper[x]) * weight + upper[x] * kUnitWeight + (1 << (kShift - 1))) >> kShift;
  }
}

}  // namespace

Result Fusion_BuildScaleTables(MemMgr* memory, Size srcSize, Size dstSize, FusionScaleTables& tables) {
  // Old tables are dropped first and rows are built last, so a failure on the columns leaves
  // `rows` empty, which Fusion_ScaleWorker refuses.
  tables = {};
  RETURN_IF_FAILED(BuildTaps(memory, srcSize.width, dstSize.width, tables.columns));
  return BuildTaps(memory, srcSize.height, dstSize.height, tables.rows);
}

Result Fusion_ScaleWorker(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels,
                          const FusionScaleTables& tables, RowRange rows) {
  if (tables.rows.empty()) return PERR_INVALID_ARG;
  if (channels != 1 && channels != 2) return PERR_UNSUPPORTED;
  Buffer<uint16_t> storage;
  // Room for two widened rows. The width of `dst` counts samples, so it must cover columns times
  // channels, or `widen` would write past its row.
  RETURN_IF_FAILED(storage.allocate(size_t{2} * dst.width, memory));
  RowPairCache<uint16_t> wide(storage.data(), dst.width);
  const auto widen = [&](int y, uint16_t* out) {
    (channels == 1 ? BlendColumns<1> : BlendColumns<2>)(src.row(y), tables.columns.span(), out);
  };
  for (int y = rows.begin; y < rows.end; ++y) {
    const FusionScaleTap& tap = tables.rows[y];
    wide.load(tap.first, tap.second, widen);
    BlendRows(wide.upper(), wide.lower(), tap.weight, dst.row(y), dst.width);
  }
  return POK;
}

}  // namespace zeph
