/*
 * Enlarges planes with rounded linear blends, or reduces them by picking samples. The 32-bit path
 * derives each destination row from its absolute row number, so its bands can start anywhere. The
 * chroma path writes rows in twos, one on a source row and one halfway to the next, and so needs
 * bands that start on even rows.
 */
#include "lowlight/common/scale.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

void PickRows(ConstView<int32_t> src, View<int32_t> dst, int shift, RowRange rows) {
  for (int y = rows.begin; y < rows.end; ++y) {
    const int32_t* in = src.row(std::min(y << shift, src.height - 1));
    int32_t* out = dst.row(y);
    for (int x = 0; x < dst.width; ++x) out[x] = in[std::min(x << shift, src.width - 1)];
  }
}

/// The value `phase` steps of 2^kShift from `from` toward `to`.
template <int kShift>
int32_t Between(int64_t from, int64_t to, int phase) {
  // 64 bits hold the difference of any two 32-bit samples. Halves round up in both directions: at
  // phase 1 of 4, from 10 to 20 gives 10 + (12 >> 2) = 13, and from 20 to 10 gives 20 + (-8 >> 2)
  // = 18.
  return static_cast<int32_t>(from + (((to - from) * phase + (1 << (kShift - 1))) >> kShift));
}

template <int kShift>
ZEPH_VECTORISED void EnlargeRows(ConstView<int32_t> src, View<int32_t> dst, RowRange rows) {
  constexpr int kFactor = 1 << kShift;
  const int spans = std::min(src.width - 1, dst.width / kFactor);
  for (int y = rows.begin; y < rows.end; ++y) {
    const int32_t* upper = src.row(std::min(y / kFactor, src.height - 1));
    const int32_t* lower = src.row(std::min(y / kFactor + 1, src.height - 1));
    const auto column = [&](int x) { return Between<kShift>(upper[x], lower[x], y % kFactor); };
    int32_t* __restrict out = dst.row(y);
    for (int x = 0; x < spans; ++x) {
      const int32_t left = column(x), right = column(x + 1);
      for (int phase = 0; phase < kFactor; ++phase) out[x * kFactor + phase] = Between<kShift>(left, right, phase);
    }
    // The rest of the row. Past the last source column, left and right are the same, so the phase
    // no longer matters. In a narrower destination these are the first pixels of a span that is
    // cut off.
    const int32_t left = column(spans), right = column(std::min(spans + 1, src.width - 1));
    for (int x = spans * kFactor; x < dst.width; ++x) out[x] = Between<kShift>(left, right, x % kFactor);
  }
}

/// One destination row of `width` pairs, halfway between two source rows (which may be the same).
ZEPH_VECTORISED void DoublePairRow(const uint8_t* upper, const uint8_t* lower, int srcWidth, uint8_t* __restrict out,
                                   int width) {
  const auto between = [&](int left, int right) -> uint8_t {
    return (upper[left] + lower[left] + upper[right] + lower[right] + 2) >> 2;
  };
  const int spans = std::min(srcWidth - 1, width / 2);
  for (int x = 0; x < spans; ++x) {
    out[4 * x] = (upper[2 * x] + lower[2 * x] + 1) >> 1;
    out[4 * x + 1] = (upper[2 * x + 1] + lower[2 * x + 1] + 1) >> 1;
    out[4 * x + 2] = between(2 * x, 2 * x + 2);
    out[4 * x + 3] = between(2 * x + 1, 2 * x + 3);
  }
  // With left and right equal this is the plain rounded mean of the two rows. Where an odd width
  // cuts a span, the one remaining pair lies on a source column and needs no right neighbour.
  for (int byte = 4 * spans; byte < 2 * width; ++byte) out[byte] = between(2 * spans + byte % 2, 2 * spans + byte % 2);
}

}  // namespace

Result LowLight_ResizePow2I32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, int reduceShift,
                              int enlargeShift) {
  const int shift = std::max(reduceShift, enlargeShift);
  if (std::min(reduceShift, enlargeShift) != 0 || shift < 1 || shift > 2) return PERR_UNSUPPORTED;
  if (dst.empty()) return POK;
  if (src.empty()) return PERR_INVALID_ARG;
  return RunBands(pool, dst.height, [&](RowRange rows) {
    if (reduceShift != 0) return PickRows(src, dst, shift, rows);
    return shift == 1 ? EnlargeRows<1>(src, dst, rows) : EnlargeRows<2>(src, dst, rows);
  });
}

void LowLight_Upsample2x(ConstView<Pixel2> src, View<Pixel2> dst, RowRange rows, LowLightMargins margins) {
  const int innerWidth = dst.width - margins.left - margins.right, innerEnd = rows.end - margins.bottom;
  if (src.empty() || dst.empty() || innerWidth < 1) return;
  const int width = std::min(AlignUp(innerWidth, 2), dst.width - margins.left);
  const auto srcRow = [&](int y) { return src.as<uint8_t>().row(std::min(y, src.height - 1)); };
  // The clamp serves an odd number of rows without a bottom margin, where row y + 1 would lie past
  // the band.
  const auto dstRow = [&](int y) { return dst.as<uint8_t>().row(std::min(y, rows.end - 1)) + 2 * margins.left; };

  for (int y = rows.begin + margins.top; y < innerEnd; y += 2) {
    const int srcY = (y - margins.top) / 2;
    DoublePairRow(srcRow(srcY), srcRow(srcY), src.width, dstRow(y), width);
    DoublePairRow(srcRow(srcY), srcRow(srcY + 1), src.width, dstRow(y + 1), width);
  }
  if (innerEnd % 2 == 1 && rows.end >= 2) std::copy_n(dst.row(rows.end - 2), dst.width, dst.row(rows.end - 1));
}

Result LowLight_Upsample2xBands(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  // An odd start would swap the on-row and halfway rows, and an odd end triggers the repeat of the
  // row above, which is meant for the image's last row alone.
  return RunBands(
      pool, kDefaultBands, dst.height, [&](RowRange rows) { LowLight_Upsample2x(src, dst, rows); }, 2);
}

}  // namespace zeph
