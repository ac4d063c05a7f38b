/*
 * Replaces the zeros of a disparity map in place, where larger values are farther away. Short runs
 * of zeros at the ends of columns and rows are closed first. Each remaining hole is then grown as
 * a region, and the non-zero pixels it touches go into one histogram that supplies its fill value.
 * All holes of a band share that histogram, so taking the value also has to empty it.
 */
#include "refine/grid/hole_fill.h"

#include "base/bands.h"
#include "engine/image/percentile_range.h"
#include "engine/image/region_growth.h"

namespace zeph {
namespace {

constexpr int kHoleBands = 4;
constexpr int kHoleBandRowMultiple = 4;
constexpr double kIgnoredBorderShare = 0.05;  // the farthest contacts may be outliers

// The longest run that is filled: a length of 480 gives 9, 750 or more gives 15, and below 50 it
// is 0, so nothing changes. As this is always less than the length, FillEnd never reads past the
// other end.
int EndReach(int length) { return std::min(length / 50, 15); }

void FillEnd(uint8_t* end, ptrdiff_t inward, int reach) {
  int holes = 0;
  while (holes <= reach && end[holes * inward] == 0) ++holes;
  if (holes > reach) return;
  for (int i = 0; i < holes; ++i) end[i * inward] = end[holes * inward];
}

/// The values around one hole. Most holes are tiny, so only the bins in use are visited.
class HoleBorder {
 public:
  void add(uint8_t value) {
    ++histogram_[value];
    ++count_;
    lowest_ = std::min<int>(lowest_, value);
    highest_ = std::max<int>(highest_, value);
  }

  /// Leaves the border empty for the next hole.
  uint8_t takeFarValue(uint8_t whenEmpty) {
    if (count_ == 0) return whenEmpty;
    int value = highest_;
    // With 40 contacts, 2 may be ignored: a single 200 uses up one, the empty bins below it cost
    // nothing, and three contacts at 190 end the loop there. With fewer than 10 contacts none is
    // ignored, and the highest value wins.
    for (int ignored = static_cast<int>(kIgnoredBorderShare * count_ + 0.5); ignored >= histogram_[value]; --value) {
      ignored -= histogram_[value];
    }
    std::fill(histogram_.begin() + lowest_, histogram_.begin() + highest_ + 1, 0);
    count_ = highest_ = 0;
    lowest_ = 255;
    return static_cast<uint8_t>(value);
  }

 private:
  std::array<int32_t, 256> histogram_{};
  int count_ = 0;
  int lowest_ = 255;
  int highest_ = 0;
};

}  // namespace

void DispRefine_FillColumnEnds(View<uint8_t> disparity) {
  if (disparity.empty()) return;
  for (int x = 0; x < disparity.width; ++x) {
    FillEnd(&disparity.at(x, 0), disparity.pitch, EndReach(disparity.height));
    FillEnd(&disparity.at(x, disparity.height - 1), -disparity.pitch, EndReach(disparity.height));
  }
  for (int y = 0; y < disparity.height; ++y) {
    FillEnd(&disparity.at(0, y), 1, EndReach(disparity.width));
    FillEnd(&disparity.at(disparity.width - 1, y), -1, EndReach(disparity.width));
  }
}

Result DispRefine_LabelHoles(View<uint8_t> band, uint8_t farLevel) {
  HoleBorder border;
  const auto isHole = [band](Point pixel) { return band.at(pixel.x, pixel.y) == 0; };
  const auto joins = [band, &border](Point, Point to) {
    const uint8_t value = band.at(to.x, to.y);
    if (value != 0) border.add(value);
    return value == 0;
  };
  return Region_ForEach(band.size(), nullptr, isHole, joins, [&](std::span<const RegionPixel> hole) {
    Region_Fill(hole, band, border.takeFarValue(farLevel));
  });
}

Result DispRefine_FillHoles(TaskPool* pool, View<uint8_t> disparity) {
  // Measured before the ends are filled, so that copied values do not shift the percentile.
  const auto farLevel = static_cast<uint8_t>(ImageMat_HistPercentileRangeNonZero(disparity, 50).high);
  DispRefine_FillColumnEnds(disparity);
  const auto fillBand = [&](RowRange rows) { return DispRefine_LabelHoles(disparity.rows(rows), farLevel); };
  return RunBands(pool, kHoleBands, disparity.height, fillBand, kHoleBandRowMultiple);
}

}  // namespace zeph
