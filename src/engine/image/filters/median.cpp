/*
 * Computes medians of byte planes in bands of rows. Square windows go through blocks: a visitor is
 * called for each run of pixels, gets the medians of a whole block and stores as many as belong to
 * the run, through a mask where there is one. The cross and the three-tap shape work on whole rows
 * instead. Windows read source rows that belong to other bands, so writing into the source would
 * change their results.
 */
#include "engine/image/filters/median.h"

#include "base/bands.h"
#include "base/border.h"
#include "base/vectorised.h"
#include "engine/image/filters/median_block.h"

namespace zeph {
namespace {

/// Calls visit(x, y, count) for runs of at most a block that together cover `area`.
template <typename Visit>
void ForEachBlock(TaskPool* pool, const Rect& area, const Visit& visit) {
  if (Rect_IsEmpty(area)) return;
  RunBands(pool, kMaxBands, Rect_Height(area), [&](RowRange rows) {
    for (int y = area.top + rows.begin; y < area.top + rows.end; ++y) {
      for (int x = area.left; x < area.right; x += kMedianBlockWidth)
        visit(x, y, std::min(kMedianBlockWidth, area.right - x));
    }
  });
}

bool AnyNonZero(const uint8_t* mask, int count) {
  uint8_t bits = 0;
  for (int i = 0; i < count; ++i) bits |= mask[i];
  return bits != 0;
}

void StoreMasked(const MedianBlock& medians, const uint8_t* mask, uint8_t* __restrict dst, int count) {
  // Each pixel of the run is written, unmasked ones with their old value, which spares the loop a
  // branch.
  for (int i = 0; i < count; ++i) {
    const uint8_t median = medians[i], old = dst[i];
    dst[i] = mask[i] != 0 ? median : old;
  }
}

/// The weights sum to 255, so a full mask gives one less than a median above 128.
void StoreBlended(const MedianBlock& medians, const uint8_t* mask, uint8_t* __restrict dst, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t old = dst[i];
    // The sum is at most 255 * 255 + 128 = 65153 and fits 16 bits. Mask 128, old 100 and median 50
    // give 19228, stored as 75.
    const auto sum = static_cast<uint16_t>((255 - mask[i]) * old + mask[i] * medians[i] + 128);
    // A zero mask needs its own case, since the formula alone would turn an old 200 into 199.
    dst[i] = mask[i] != 0 ? static_cast<uint8_t>(sum >> 8) : old;
  }
}

// By value: the standard ones return references, which keep loops from vectorising.
uint8_t Lower(uint8_t a, uint8_t b) { return a < b ? a : b; }
uint8_t Higher(uint8_t a, uint8_t b) { return a < b ? b : a; }
uint8_t MedianOfThree(uint8_t a, uint8_t b, uint8_t c) { return Higher(Lower(a, b), Lower(Higher(a, b), c)); }

ZEPH_VECTORISED void CrossRow(const uint8_t* up, const uint8_t* centre, const uint8_t* down, uint8_t* __restrict out,
                              int width) {
  // Of the four neighbours, the higher of the pairs' minima and the lower of their maxima are the
  // middle two, and the median of five is the median of these and the centre. With up 10, down 40,
  // left 20, right 30 and centre 90 that is the median of 90, 20 and 30, which is 30.
  const auto median = [=](int left, int x, int right) {
    return MedianOfThree(centre[x], Higher(Lower(up[x], down[x]), Lower(centre[left], centre[right])),
                         Lower(Higher(up[x], down[x]), Higher(centre[left], centre[right])));
  };
  for (int x = 1; x < width - 1; ++x) out[x] = median(x - 1, x, x + 1);
  // Only the end columns need mirrored neighbours: column -1 is read as column 1.
  for (const int x : {0, width - 1})
    out[x] = median(Border_Reflect101(x - 1, width), x, Border_Reflect101(x + 1, width));
}

ZEPH_VECTORISED void ThreeTapRow(const uint8_t* centre, const uint8_t* down, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width - 1; ++x) out[x] = MedianOfThree(centre[x], centre[x + 1], down[x]);
  out[width - 1] = centre[width - 1];
}

const uint8_t* MirroredRow(ConstView<uint8_t> src, int y) { return src.row(Border_Reflect101(y, src.height)); }

}  // namespace

Result Median_FilterU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int ksize) {
  const int radius = ksize / 2;
  if (ksize < 1 || ksize % 2 == 0 || radius > src.width || radius > src.height) return PERR_INVALID_ARG;
  if (ksize == 1) {
    View_Copy(src, dst);
    return POK;
  }
  ForEachBlock(pool, {0, 0, src.width, src.height}, [&](int x, int y, int count) {
    const MedianBlock medians = Median_OfBlock(src, x, y, radius);
    std::copy_n(medians.begin(), count, &dst.at(x, y));
  });
  return POK;
}

void Median_FilterCross5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.empty()) return;
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      CrossRow(MirroredRow(src, y - 1), src.row(y), MirroredRow(src, y + 1), dst.row(y), src.width);
    }
  });
}

void Median_Filter3Tap(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.empty()) return;
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) ThreeTapRow(src.row(y), MirroredRow(src, y + 1), dst.row(y), src.width);
  });
}

void Median_FilterMasked(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, ConstView<uint8_t> mask,
                         int radius) {
  // A negative radius would widen the area below past the plane.
  if (radius < 0) return;
  ForEachBlock(pool, {radius, radius, src.width - radius, src.height - radius}, [&](int x, int y, int count) {
    if (!AnyNonZero(&mask.at(x, y), count)) return;
    StoreMasked(Median_OfBlock(src, x, y, radius), &mask.at(x, y), &dst.at(x, y), count);
  });
}

void Median_FilterByHalfMask(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, ConstView<uint8_t> halfMask,
                             int radius) {
  if (radius < 0) return;
  // Runs must start on an even column and cover whole pairs, so both ends are made even: radius 3
  // and width 21 give columns 4 to 17.
  const Rect wholePairs{AlignUp(radius, 2), radius, (src.width - radius) / 2 * 2, src.height - radius};
  // The choice shows in the output: with mask 1, old 100 and median 200 the blend stores 100, the
  // replacement 200.
  const auto store = pool ? StoreBlended : StoreMasked;
  // Clipping keeps the lookups inside a half mask that covers less than the plane.
  ForEachBlock(pool, Rect_Clip(wholePairs, {2 * halfMask.width, 2 * halfMask.height}), [&](int x, int y, int count) {
    const uint8_t* pairMask = &halfMask.at(x / 2, y / 2);
    if (!AnyNonZero(pairMask, count / 2)) return;
    std::array<uint8_t, kMedianBlockWidth> mask;
    for (int pair = 0; pair < count / 2; ++pair) mask[2 * pair] = mask[2 * pair + 1] = pairMask[pair];
    store(Median_OfBlock(src, x, y, radius), mask.data(), &dst.at(x, y), count);
  });
}

}  // namespace zeph
