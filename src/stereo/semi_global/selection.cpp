/*
 * Picks disparities from the summed costs, one row at a time. The left view takes the cheapest
 * index at each pixel and compares it with the best rival; the right view reuses the same sums,
 * since index i of a left pixel belongs to one right column. The check then follows each left
 * winner to its partner, so it needs both rows finished. Index 0 stands for the largest disparity,
 * and the searches for winners take the lowest index among equal sums.
 */
#include "stereo/semi_global/selection.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "base/vectorised.h"

namespace zeph {
namespace {

/// A sum above its index, so that one minimum finds the smallest sum and the first index that has it.
template <typename Sum>
using Key = std::conditional_t<sizeof(Sum) == 1, uint16_t, uint32_t>;

template <typename T>
constexpr T kAllOnes = std::numeric_limits<T>::max();

/// Above every sum.
template <typename Sum>
constexpr Sum kNoSum = sizeof(Sum) == 1 ? 255 : 32767;

// Sum 12 gives 3077 at index 5 and 3079 at index 7, while sum 11 at index 200 gives 3016 and beats
// both. A real index has to fit the low 8 bits, or it would spill into the sum.
template <typename Sum>
constexpr Key<Sum> MakeKey(Sum sum, Key<Sum> index) {
  return static_cast<Key<Sum>>(sum << 8 | index);
}

/// The index of each lane; all ones in the padding, whose keys thereby never win.
template <typename T, int kLanes>
std::array<T, kLanes> LaneIndices(int count) {
  std::array<T, kLanes> indices;
  for (int i = 0; i < kLanes; ++i) indices[i] = i < count ? static_cast<T>(i) : kAllOnes<T>;
  return indices;
}

/// A perfect match gets no confidence at all: it is what flat and saturated areas produce.
uint16_t Uniqueness(int best, int rival) {
  // The rival is never below the winner, so the result is not negative. Sums of 20 and 25 give a
  // quarter of kFullConfidence; from twice the winner's sum on it stays at the cap.
  return best == 0 ? 0 : static_cast<uint16_t>(std::min((rival - best) * kFullConfidence / best, kFullConfidence));
}

template <typename Sum, int kLanes>
ZEPH_VECTORISED void SelectWinners(const Sum* __restrict sums, int pixels, DisparityRange range,
                                   int16_t* __restrict winners, uint16_t* __restrict uniqueness) {
  const auto indices = LaneIndices<Key<Sum>, kLanes>(range.numDisparities);
  // Four all-ones path values wrap round in the padding lanes of the sums: in 8 bits they add up
  // to 252, below kNoSum, so the rival search has to mask those lanes itself.
  std::array<Sum, kLanes> padding{};
  std::fill(padding.begin() + range.numDisparities, padding.end(), kAllOnes<Sum>);
  // Slid along a pixel, this hides the winner and its two neighbours.
  std::array<Sum, 2 * kLanes + 2> window{};
  std::fill_n(&window[kLanes - 1], 3, kAllOnes<Sum>);

  // Two loops, since the second minimum would otherwise wait for the first. The maps hold the interim results.
  for (int x = 0; x < pixels; ++x) {
    const Sum* pixel = sums + ptrdiff_t{x} * kLanes;
    Key<Sum> best = kAllOnes<Key<Sum>>;
    for (int i = 0; i < kLanes; ++i) best = std::min(best, MakeKey(pixel[i], indices[i]));
    winners[x] = best & 0xFF;
    uniqueness[x] = static_cast<uint16_t>(best >> 8);
  }
  for (int x = 0; x < pixels; ++x) {
    const Sum* pixel = sums + ptrdiff_t{x} * kLanes;
    // For winner 5 this puts the three all-ones entries at i = 4, 5 and 6. Winners 0 and kLanes -
    // 1 still read inside the window.
    const Sum* hidden = &window[kLanes - winners[x]];
    Sum rival = kNoSum<Sum>;
    for (int i = 0; i < kLanes; ++i) rival = std::min(rival, static_cast<Sum>(pixel[i] | hidden[i] | padding[i]));
    winners[x] = Disparity_ToQ4(range.maxDisparity() - winners[x]);
    uniqueness[x] = Uniqueness(uniqueness[x], rival);
  }
}

/// Index i of left pixel x competes for entry x + i of `best`, which has pixels + kLanes entries.
template <typename Sum, int kLanes>
ZEPH_VECTORISED void CompeteForRightColumns(const Sum* __restrict sums, int pixels, int count,
                                            Key<Sum>* __restrict best) {
  const auto indices = LaneIndices<Key<Sum>, kLanes>(count);
  std::fill_n(best, pixels + kLanes, kAllOnes<Key<Sum>>);
  // Consecutive pixels would load what was only just stored, shifted by one entry, and that stalls the processor.
  constexpr int kSpacing = kLanes + 3;
  // Pixels of one phase are kLanes + 3 entries apart and write kLanes each, so they do not
  // overlap. A minimum does not depend on order, so the phases leave the result unchanged.
  for (int phase = 0; phase < kSpacing; ++phase) {
    for (int x = phase; x < pixels; x += kSpacing) {
      const Sum* pixel = sums + ptrdiff_t{x} * kLanes;
      Key<Sum>* entries = best + x;
      for (int i = 0; i < kLanes; ++i) entries[i] = std::min(entries[i], MakeKey(pixel[i], indices[i]));
    }
  }
}

template <typename Sum>
int16_t RightDisparityOf(Key<Sum> best, DisparityRange range) {
  // An entry that no left pixel reached is still all ones, and its upper part is not below kNoSum,
  // so it becomes the marker.
  return (best >> 8) < kNoSum<Sum> ? Disparity_ToQ4(range.maxDisparity() - (best & 0xFF))
                                   : Disparity_Marker(range.minDisparity, DisparityMarker::kNoCandidate);
}

template <typename Sum>
void RightDisparitiesAtFullWidth(const StereoVolume<Sum>& sums, int y, DisparityRange range, PixelSpan columns,
                                 Key<Sum>* best, int16_t* rightView) {
  const PixelSpan span = sums.region().row(y);
  StereoVolume_WithLanes(sums.lanes(), [&](auto lanes) {
    CompeteForRightColumns<Sum, lanes()>(sums.pixel(span.first, y), span.size(), sums.count(), best);
  });
  // The right column of entry 0. With a span from 100 and a largest disparity of 48 it is 52; left
  // pixel 110 at index 3 has disparity 45, thus column 65, which is entry 10 + 3.
  const int origin = span.first - range.maxDisparity();
  const int first = std::max<int>(columns.first, origin),
            end = std::min<int>(columns.end, span.end - range.minDisparity);
  std::fill_n(rightView + columns.first, columns.size(), RightDisparityOf<Sum>(kAllOnes<Key<Sum>>, range));
  for (int x = first; x < end; ++x) rightView[x] = RightDisparityOf<Sum>(best[x - origin], range);
}

template <typename Sum>
void RightDisparitiesThroughMaps(const StereoVolume<Sum>& sums, int y, const SelectionParam& param, PixelSpan columns,
                                 int16_t* rightView) {
  const PixelSpan span = sums.region().row(y);
  const int fullWidth = static_cast<int>(param.fullToWork.size());
  for (int x = columns.first; x < columns.end; ++x) {
    const int farthest = param.workToFull[x] + param.range.maxDisparity();
    Key<Sum> best = kAllOnes<Key<Sum>>;
    // The bounds keep farthest - i within the full width. For a width of 640 and a farthest column
    // of 668, i starts at 29, which is column 639.
    for (int i = std::max(farthest - fullWidth + 1, 0); i < std::min(farthest + 1, sums.count()); ++i) {
      const int left = param.fullToWork[farthest - i];
      if (span.contains(left)) best = std::min(best, MakeKey(sums.pixel(left, y)[i], static_cast<Key<Sum>>(i)));
    }
    rightView[x] = RightDisparityOf<Sum>(best, param.range);
  }
}

}  // namespace

template <typename Sum>
void Stereo_SelectWinnersRow(const StereoVolume<Sum>& sums, int y, int minDisparity, int16_t* winners,
                             uint16_t* uniqueness) {
  const PixelSpan span = sums.region().row(y);
  const int width = sums.region().size.width;
  Stereo_FillOutside(winners, width, span, Disparity_Marker(minDisparity, DisparityMarker::kOutside));
  Stereo_FillOutside(uniqueness, width, span, 0);
  if (span.empty()) return;
  StereoVolume_WithLanes(sums.lanes(), [&](auto lanes) {
    SelectWinners<Sum, lanes()>(sums.pixel(span.first, y), span.size(), {minDisparity, sums.count()},
                                winners + span.first, uniqueness + span.first);
  });
}

template <typename Sum>
void Stereo_RightDisparityRow(const StereoVolume<Sum>& sums, int y, const SelectionParam& param, uint32_t* scratch,
                              int16_t* rightView) {
  const PixelSpan span = sums.region().row(y);
  const int width = sums.region().size.width;
  const DisparityRange range = param.range;
  // Neither side moves inwards, so the span itself is always included. A span of 100 to 500 with
  // disparities from -15 to 48 reaches 52 to 515 in a width of 640.
  const PixelSpan reached = span.empty() ? span
                                         : PixelSpan_Make(std::max(span.first - std::max(range.maxDisparity(), 0), 0),
                                                          std::min(span.end - std::min(range.minDisparity, 0), width));
  Stereo_FillOutside(rightView, width, reached, Disparity_Marker(range.minDisparity, DisparityMarker::kOutside));
  if (reached.empty()) return;
  // Maps of equal size are taken as one to one, so this branch works without them.
  if (param.fullToWork.size() == param.workToFull.size()) {
    RightDisparitiesAtFullWidth(sums, y, range, reached, reinterpret_cast<Key<Sum>*>(scratch), rightView);
  } else {
    RightDisparitiesThroughMaps(sums, y, param, reached, rightView);
  }
}

void Stereo_CheckLeftRightSpan(const int16_t* winners, const int16_t* rightView, PixelSpan span,
                               const SelectionParam& param, uint8_t* scratch, int16_t* checked) {
  const auto [range, tolerance, fullToWork, workToFull] = param;
  // A negative column turns into a huge size_t, so one comparison rejects both ends.
  const auto isColumn = [width = fullToWork.size()](int column) { return static_cast<size_t>(column) < width; };

  uint8_t* const isLandedOn = scratch;
  std::fill_n(isLandedOn, fullToWork.size(), 0);
  for (int column = 0; isColumn(column); ++column) {
    const int disparity = Disparity_ToPixels(rightView[fullToWork[column]]);
    if (disparity >= range.minDisparity && isColumn(column + disparity)) isLandedOn[column + disparity] = 1;
  }

  const int16_t occluded = Disparity_Marker(range.minDisparity, DisparityMarker::kOccluded);
  const int16_t mismatched = Disparity_Marker(range.minDisparity, DisparityMarker::kMismatched);
  for (int x = span.first; x < span.end; ++x) {
    const int disparity = Disparity_ToPixels(winners[x]);
    // Column 200 with disparity 45 has partner 155. At tolerance 1, a right disparity of 46 there
    // confirms it and `checked` stays as it was; 47 does not, and the landings at column 200
    // decide the marker.
    const int partner = workToFull[x] - disparity;
    if (!isColumn(partner)) {
      checked[x] = occluded;
    } else if (std::abs(Disparity_ToPixels(rightView[fullToWork[partner]]) - disparity) > tolerance) {
      checked[x] = isLandedOn[workToFull[x]] ? mismatched : occluded;
    }
  }
}

template void Stereo_SelectWinnersRow(const StereoVolume<uint8_t>&, int, int, int16_t*, uint16_t*);
template void Stereo_SelectWinnersRow(const StereoVolume<uint16_t>&, int, int, int16_t*, uint16_t*);
template void Stereo_RightDisparityRow(const StereoVolume<uint8_t>&, int, const SelectionParam&, uint32_t*, int16_t*);
template void Stereo_RightDisparityRow(const StereoVolume<uint16_t>&, int, const SelectionParam&, uint32_t*, int16_t*);

}  // namespace zeph
