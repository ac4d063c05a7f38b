/*
 * Scores sharpness by the strongest luma gradients in the middle of a frame. The crop is reduced
 * to quarter size row by row, the gradients are counted into one histogram per part, the
 * histograms are added up, and the top share is summed. The parts write to separate histograms and
 * need no locking.
 */
#include "lowlight/fusion/sharpness.h"

#include <cstdlib>
#include <numeric>

#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/common/images.h"

namespace zeph {
namespace {

constexpr Size kMaxCrop{2560, 1920};
constexpr int kReduction = 4;
constexpr int kMaxThreads = 4;
constexpr float kStrongestShare = 0.05f;

using GradientHistogram = std::array<uint32_t, 256>;
using QuarterRow = std::array<uint8_t, kMaxCrop.width / kReduction>;

/// The rows or columns of the quarter-size image that take part.
RowRange QuarterCrop(int length, int limit) {
  // A length of 4000 with limit 2560 leaves 1440 over, so the crop starts at 1440 / 8 = 180 and
  // ends at 180 + 640 = 820, in quarter-size units.
  const int kept = std::min(length, limit), first = (length - kept) / (2 * kReduction);
  return {first, first + kept / kReduction};
}

/// kStep is the distance between luma samples, in bytes.
template <int kStep>
ZEPH_VECTORISED void ReduceRow(const uint8_t* upper, const uint8_t* lower, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const int left = x * kReduction * kStep, right = left + 2 * kStep;
    // Averages four samples two pixels apart in each 4 x 4 block, rounded; the other twelve are
    // not read.
    out[x] = (upper[left] + upper[right] + lower[left] + lower[right] + 2) >> 2;
  }
}

/// Counts the gradients of the quarter-size `rows`, each against the row above it.
void CountGradients(const PlaneImage& frame, RowRange columns, RowRange rows, GradientHistogram& histogram) {
  const ConstView<uint8_t> luma = PlaneImage_Plane(frame, 0);
  const bool packed = LowLight_IsPackedFormat(frame.u32Format);
  // Packed formats take two bytes per pixel, and in PIXEL_YUYV_ALT luma is the second of them,
  // hence the extra byte.
  const int offset = columns.begin * kReduction * (packed ? 2 : 1) + (frame.u32Format == PIXEL_YUYV_ALT);
  const auto reduce = [&](int y, QuarterRow& out) {
    const uint8_t *upper = luma.row(y * kReduction) + offset, *lower = upper + 2 * luma.pitch;
    (packed ? ReduceRow<2> : ReduceRow<1>)(upper, lower, out.data(), columns.size());
  };

  std::array<QuarterRow, 2> ring;
  // The row above the band is reduced first, since the band's first row is compared with it.
  // `rows` must therefore not start at 0.
  reduce(rows.begin - 1, ring[(rows.begin - 1) & 1]);
  for (int y = rows.begin; y < rows.end; ++y) {
    // The lowest bit of y selects the slot, so the other slot still holds row y - 1 and each row
    // is reduced once per band.
    QuarterRow &row = ring[y & 1], &above = ring[~y & 1];
    reduce(y, row);
    for (int x = 1; x < columns.size(); ++x) {
      // Half the sum of two differences is at most 510 / 2 = 255, the last bin.
      ++histogram[(std::abs(row[x - 1] - row[x]) + std::abs(above[x] - row[x])) >> 1];
    }
  }
}

uint32_t SumOfStrongest(const GradientHistogram& histogram) {
  const uint32_t total = std::accumulate(histogram.begin(), histogram.end(), 0u);
  uint32_t wanted = SaturateCast<uint32_t>(kStrongestShare * static_cast<float>(total) + 0.5f), sum = 0;
  for (uint32_t gradient = 255; gradient > 0; --gradient) {
    // Takes from the top until the share is used up: with 50 wanted, 30 at gradient 200 and 40 at
    // 100, the sum is 30 * 200 + 20 * 100 = 8000.
    const uint32_t taken = std::min(wanted, histogram[gradient]);
    sum += gradient * taken;
    wanted -= taken;
  }
  return sum;
}

}  // namespace

Result Fusion_SharpnessScore(const PlaneImage& frame, uint32_t& score, FusionScoreMode mode) {
  score = 0;
  const RowRange columns = QuarterCrop(frame.i32Width, kMaxCrop.width);
  const RowRange rows = QuarterCrop(frame.i32Height, kMaxCrop.height);
  const bool hasLuma = LowLight_IsFrameFormat(frame.u32Format) || frame.u32Format == PIXEL_GRAY;
  if (!hasLuma || rows.size() < 2 || columns.size() < 2) return POK;

  const int parts = mode == FusionScoreMode::kFourThreads ? kMaxThreads : 1;
  std::array<GradientHistogram, kMaxThreads> histograms{};
  const auto countPart = [&](int part) {
    // The first row of the crop serves only as the one above, so one row fewer is divided among
    // the parts.
    const RowRange band = BandRows(rows.size() - 1, parts, part);
    CountGradients(frame, columns, {rows.begin + 1 + band.begin, rows.begin + 1 + band.end}, histograms[part]);
  };
  RETURN_IF_FAILED(parts > 1 ? RunThreads(parts, countPart) : RunTasks(nullptr, 1, countPart));
  // The strongest share must be taken from the whole crop, so the counts are joined before
  // summing; this also keeps the score independent of the number of parts.
  for (int part = 1; part < parts; ++part) {
    for (size_t bin = 0; bin < histograms[0].size(); ++bin) histograms[0][bin] += histograms[part][bin];
  }
  score = SumOfStrongest(histograms[0]);
  return POK;
}

}  // namespace zeph
