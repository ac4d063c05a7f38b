/*
 * Averages values over each pixel's cross-shaped window, to measure texture and to reject near
 * disparities surrounded by far ones. A table comes first: horizontal segments are summed in bands
 * of rows, then accumulated down the columns. After that a window costs two table reads, whatever
 * its size. Building uses the left and right arms and reading uses the up and down ones, so both
 * steps need the same set of arms.
 */
#include "stereo/support/window_checks.h"

#include "base/vectorised.h"
#include "stereo/filter/range_ops.h"
#include "stereo/prepare/plane_ops.h"

namespace zeph {
namespace {

constexpr int kGradientThreshold = 3;
constexpr int kGradientClip = 31;
constexpr uint8_t kTextureArmShrink = 2;  // pixels
constexpr int kRangeOutlierPermille = 10;

struct WindowTotal {
  uint32_t sum;
  uint32_t count;
};

template <typename T>
ZEPH_VECTORISED void AccumulateDown(View<T> table) {
  // Rows must go from top to bottom, because each one adds a total that has to be complete
  // already.
  for (int y = 1; y < table.height; ++y) {
    const T* __restrict above = table.row(y - 1);
    T* __restrict row = table.row(y);
    for (int x = 0; x < table.width; ++x) row[x] += above[x];
  }
}

/// The sum and the pixel count of any window in constant time. Both share a Packed, the count in its low 16 bits: a
/// running count may overflow into the sum, since that cancels in a difference.
template <typename Packed>
class WindowSums {
 public:
  Result build(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> plane,
               const SupportArms& arms) {
    const int width = region.size.width;
    RETURN_IF_FAILED(table_.allocate({width, region.size.height + 1}, memory));
    // The extra row of zeros lets a window that starts in the top row subtract like any other.
    std::fill_n(table_.row(0), width, 0);
    const auto sumBand = [&](RowRange band) -> Result {
      Buffer<Packed> prefix;
      RETURN_IF_FAILED(prefix.allocate(width + 1, memory));
      for (int y = band.begin; y < band.end; ++y) {
        Stereo_FillOutside(table_.row(y + 1), width, region.row(y), 0);
        SumSegments(plane.row(y), arms.left.row(y), arms.right.row(y), region.row(y), prefix.data(), table_.row(y + 1));
      }
      return POK;
    };
    RETURN_IF_FAILED(Stereo_RunBands(pool, region, sumBand));
    AccumulateDown(table_.view());
    return POK;
  }

  /// The windows of one row.
  auto row(int y, const SupportArms& arms) const {
    // The callable keeps pointers into the table and the arms, so both must outlive it.
    return
        [above = table_.row(y), step = ptrdiff_t{table_.width}, up = arms.up.row(y), down = arms.down.row(y)](int x) {
          // Table row y excludes image row y. At y = 10 with an upper arm of 2 and a lower one of
          // 3, this is table row 14 minus table row 8, which leaves the segments of rows 8 to 13.
          const Packed total = above[(down[x] + 1) * step + x] - above[x - up[x] * step];
          return WindowTotal{static_cast<uint32_t>(total >> 16), static_cast<uint32_t>(total & 0xFFFF)};
        };
  }

 private:
  static void SumSegments(const uint8_t* values, const uint8_t* left, const uint8_t* right, PixelSpan span,
                          Packed* __restrict prefix, Packed* __restrict segments) {
    if (span.empty()) return;
    Packed running = prefix[span.first] = 0;
    for (int x = span.first; x < span.end; ++x) prefix[x + 1] = running += Packed{values[x]} << 16 | 1;
    // This needs its own loop because a right arm reads prefixes ahead of x. For values 5, 7, 9
    // from column 0 and arms of 1, the middle pixel takes prefix[3] - prefix[0]: sum 21, count 3.
    // Arms must stay within the span, as no other prefixes are written.
    for (int x = span.first; x < span.end; ++x) segments[x] = prefix[x + right[x] + 1] - prefix[x - left[x]];
  }

  Plane<Packed> table_;  // row y: the horizontal segments of the rows above y
};

}  // namespace

Result Stereo_AverageOverSupport(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> plane,
                                 const SupportArms& arms, View<uint8_t> out) {
  // Arms of 33 give windows of up to 67 * 67 = 4489 pixels, whose 8-bit values can add up to
  // 1144695, too much for the 16 sum bits of a 32-bit Packed.
  WindowSums<uint64_t> sums;
  RETURN_IF_FAILED(sums.build(pool, memory, region, plane, arms));
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    const auto windowAt = sums.row(y, arms);
    uint8_t* means = out.row(y);
    Stereo_FillOutside(means, out.width, span, 0);
    for (int x = span.first; x < span.end; ++x) {
      const auto [sum, count] = windowAt(x);
      // Half the count makes the division round: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      means[x] = static_cast<uint8_t>(DivideOrZero(sum + count / 2, count));
    }
  });
  return POK;
}

Result Stereo_ComputeSupportTexture(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> gray,
                                    const SupportArms& arms, View<uint8_t> texture) {
  Plane<uint8_t> gradient;
  SupportArms shrunk;
  RETURN_IF_FAILED(gradient.allocate(region.size, memory));
  Stereo_XSobelMagnitude(pool, gray, gradient, kGradientThreshold, kGradientClip);
  // An arm often ends right before a colour step, where the gradient already responds to that
  // step. Shortening the arms keeps such outlines from counting as texture.
  RETURN_IF_FAILED(Stereo_ShrinkSupportArms(pool, memory, arms, kTextureArmShrink, shrunk));
  return Stereo_AverageOverSupport(pool, memory, region, gradient, shrunk, texture);
}

Result Stereo_RejectUnsupportedNear(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                    const SupportArms& arms, DisparityRange range, float ratio) {
  Plane<uint8_t> levels, isFar;
  RETURN_IF_FAILED(levels.allocate(region.size, memory));
  RETURN_IF_FAILED(isFar.allocate(region.size, memory));
  Stereo_ScaleDisparityToU8(pool, region, disparity, range, levels);
  const auto [low, high] = Stereo_GetRobustRange(pool, region, levels, kRangeOutlierPermille);
  Stereo_ThresholdMaskU8(pool, levels, isFar, static_cast<uint8_t>(low + (high - low) / 2));

  WindowSums<uint32_t> farPixels;
  RETURN_IF_FAILED(farPixels.build(pool, memory, region, isFar, arms));
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    const int16_t marker = Disparity_Marker(range.minDisparity, DisparityMarker::kUnsupportedNear);
    const auto windowAt = farPixels.row(y, arms);
    const uint8_t* far = isFar.row(y);
    int16_t* row = disparity.row(y);
    for (int x = span.first; x < span.end; ++x) {
      if (far[x]) continue;
      const auto [sum, count] = windowAt(x);
      // The comparison is strict, so a share equal to the ratio keeps the disparity. Overwriting
      // in place cannot affect other pixels, since the decisions read the mask and the table, both
      // finished beforehand.
      if (static_cast<float>(sum) / static_cast<float>(count) > ratio) row[x] = marker;
    }
  });
  return POK;
}

}  // namespace zeph
