/*
 * Brings the brightness of one image to that of a reference by a tone curve applied in place. Both
 * images are sampled on a coarse grid into histograms, whose means decide whether to do nothing,
 * darken by a gamma curve or brighten by a logarithmic one. The search tries stronger and stronger
 * curves against the histograms alone, so the pixels are read once for sampling and once for the
 * final mapping. The entry points differ in which pixels are sampled and which are mapped.
 */
#include "engine/image/brightness.h"

#include <cmath>
#include <numeric>
#include <optional>

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kSamplesPerSide = 480;
constexpr int kToleranceDivisor = 20;  // means within a twentieth are left alone
constexpr int kSmoothingRadius = 20;
constexpr double kBrighteningNorm = 248;

constexpr ToneLut kIdentity = [] {
  ToneLut table{};
  std::iota(table.begin(), table.end(), 0);
  return table;
}();

struct Levels {
  std::array<uint32_t, 256> histogram{};
  int64_t count = 0;

  // The sum of all samples as `table` would map them, from 256 products instead of a new pass over
  // the image.
  int64_t sum(const ToneLut& table) const {
    int64_t total = 0;
    for (int i = 0; i < 256; ++i) total += int64_t{table[i]} * histogram[i];
    return total;
  }
  int64_t mappedMean(const ToneLut& table) const { return DivideOrZero(sum(table), count); }
  // The extra 1 spares a test for no samples and lowers the result slightly: 99 samples of value
  // 100 give 99.
  int64_t roughMean() const { return sum(kIdentity) / (count + 1); }
};

RowRange ColumnsOf(PixelSpan span, int width) {
  // A span of 10 to 700 in a row of 640 becomes 10 to 640; a negative start yields no columns at
  // all.
  return span.first < 0 || span.empty() ? RowRange{} : RowRange{span.first, std::min<int>(span.end, width)};
}

/// Samples a grid of the image, within columnsAt(y) of each row.
template <typename ColumnsAt>
Levels SampleLevels(ConstView<uint8_t> image, const ColumnsAt& columnsAt) {
  // The longer side sets the step for both directions: 1920 x 1080 is read at every 4th pixel of
  // every 4th row, and below 960 every pixel counts.
  const int stride = std::max(std::max(image.width, image.height) / kSamplesPerSide, 1);
  Levels levels;
  for (int y = 0; y < image.height; y += stride) {
    const RowRange columns = columnsAt(y);
    for (int x = columns.begin; x < columns.end; x += stride, ++levels.count) ++levels.histogram[image.at(x, y)];
  }
  return levels;
}

Levels SampleLevels(ConstView<uint8_t> image) {
  return SampleLevels(image, [&](int) { return RowRange{0, image.width}; });
}

/// The image's mean after `table`, in per cent of the reference's.
int64_t MatchPercent(const ToneLut& table, const Levels& reference, const Levels& image) {
  // The 1 avoids a division by zero for a black reference. It also shifts the meeting point: two
  // means of 100 give 99 per cent, so brightening goes on until the image's mean is 101.
  return image.mappedMean(table) * 100 / (reference.mappedMean(kIdentity) + 1);
}

// A gamma above 1 darkens the middle and keeps both ends: at 2.2, level 128 becomes 56 while 0 and
// 255 stay.
ToneLut BuildGammaLut(float gamma) {
  ToneLut table;
  for (int i = 0; i < 256; ++i)
    table[i] = SaturateCast<uint8_t>(std::pow(static_cast<float>(i) / 255, gamma) * 255 + 0.5f);
  return table;
}

// Both searches strengthen their curve until the means meet, in half steps once they are within 10 per cent.

ToneLut SearchDarkening(const Levels& reference, const Levels& image) {
  constexpr float kFirstGamma = 1.1f, kGammaLimit = 2.2f;
  for (float gamma = kFirstGamma, step = 0.1f;; gamma += step) {
    const ToneLut table = BuildGammaLut(gamma);
    const int64_t percent = MatchPercent(table, reference, image);
    // The limit is tested after the table is built, so the first gamma beyond it is still used,
    // and the loop ends even if the means never meet.
    if (percent <= 100 || gamma > kGammaLimit) return table;
    if (percent < 110) step = 0.05f;
  }
}

ToneLut SearchBrightening(const Levels& reference, const Levels& image) {
  constexpr float kFirstGain = 1.2f, kGainLimit = 30;
  for (float gain = kFirstGain, step = 0.2f;; gain += step) {
    const ToneLut table = BuildLogToneLut(gain, kBrighteningNorm);
    const int64_t percent = MatchPercent(table, reference, image);
    if (percent >= 100 || gain > kGainLimit) return table;
    // The smaller step starts with the next round and stays, since nothing sets it back.
    if (percent > 90) step = 0.1f;
  }
}

/// A moving average whose radius shrinks toward entries 0 and 254.
ToneLut Smooth(const ToneLut& table) {
  // Entries 0, 254 and 255 stay as they are. Sums are read from `table`, so an entry already
  // smoothed does not feed into the next.
  ToneLut smooth = table;
  for (int i = 1; i < 254; ++i) {
    // The window stays symmetric and within 0 to 254: entry 5 averages 0 to 10, entry 100 averages
    // 80 to 120.
    const int radius = std::min({i, kSmoothingRadius, 254 - i});
    smooth[i] = static_cast<uint8_t>(std::accumulate(&table[i - radius], &table[i + radius + 1], 0) / (2 * radius + 1));
  }
  return smooth;
}

/// Nothing when the image is close enough as it is.
std::optional<ToneLut> FindToneLut(const Levels& reference, const Levels& image) {
  const int64_t target = reference.roughMean(), actual = image.roughMean();
  // With a target of 100, a difference of 4 is left alone (80 < 100) and one of 5 is corrected.
  if (std::abs(target - actual) * kToleranceDivisor < target) return std::nullopt;
  return Smooth(target <= actual ? SearchDarkening(reference, image) : SearchBrightening(reference, image));
}

void MapRow(const ToneLut& table, uint8_t* row, RowRange columns) {
  for (int x = columns.begin; x < columns.end; ++x) row[x] = table[row[x]];
}

}  // namespace

ToneLut BuildLogToneLut(double gain, double norm) {
  // A gain of 1 would also make logGain zero, the divisor below.
  if (gain <= 1) return kIdentity;
  const double logGain = std::log(gain);
  ToneLut table;
  // The curve reaches 255 at i = norm and saturates beyond it. With gain 3 and norm 248, level 124
  // becomes 161.
  for (int i = 1; i < 256; ++i)
    table[i] = SaturateCast<uint8_t>(255 * std::log(1 + (gain - 1) * i / norm) / logGain + 0.5);
  // The formula would give 0 here; taking the neighbour's value lifts black along with it, to 8
  // for gain 30 and norm 248.
  table[0] = table[1];
  return table;
}

Result ImageMat_MatchBrightness(ConstView<uint8_t> reference, View<uint8_t> image) {
  // An empty image makes an empty rectangle, which is left alone and still gives POK.
  ImageMat_MatchBrightnessInRect(reference, image, {0, 0, image.width, image.height});
  return POK;
}

void ImageMat_MatchBrightnessRanges(ConstView<uint8_t> reference, View<uint8_t> image, const PixelSpan* referenceRanges,
                                    const PixelSpan* imageRanges) {
  const auto referenceColumns = [&](int y) { return ColumnsOf(referenceRanges[y], reference.width); };
  const auto commonColumns = [&](int y) {
    // Must precede the lookup below: `referenceRanges` is indexed by the reference's rows, and the
    // image may have more.
    if (y >= reference.height) return RowRange{};
    PixelSpan span = referenceRanges[y];
    const PixelSpan own = imageRanges[y];  // narrows the sample only when it starts after column 0
    if (own.first > 0) span = {std::max(span.first, own.first), std::min(span.end, own.end)};
    return ColumnsOf(span, image.width);
  };
  const auto table = FindToneLut(SampleLevels(reference, referenceColumns), SampleLevels(image, commonColumns));
  // Mapping uses the image's own ranges, which may reach beyond the columns sampled: with 100 to
  // 300 in the reference and 150 to 400 here, 150 to 300 is measured but 150 to 400 is changed.
  for (int y = 0; table && y < image.height; ++y) MapRow(*table, image.row(y), ColumnsOf(imageRanges[y], image.width));
}

void ImageMat_MatchBrightnessInRect(ConstView<uint8_t> reference, View<uint8_t> image, const Rect& rect) {
  // A rectangle that is empty or reaches outside the image leaves the image as it is.
  if (Rect_IsEmpty(rect) || !Rect_IsInside(rect, image.size())) return;
  // `rect` limits only the measurement: the crop is compared with the whole reference, and the
  // curve found is then applied to every pixel of the image.
  const auto table = FindToneLut(SampleLevels(reference), SampleLevels(image.crop(rect)));
  for (int y = 0; table && y < image.height; ++y) MapRow(*table, image.row(y), {0, image.width});
}

}  // namespace zeph
