/*
 * Prepares the inputs of the contour matching. The colour image is scaled as NV21 and then
 * converted to BGR. The other image is drawn from depth or infrared samples at their own size, and
 * only afterwards resized if the matching size differs, so that stretching and hole filling work
 * on the original samples.
 */
#include "calib/align/edge_images.h"

#include "base/convert/convert.h"
#include "base/depth_sample.h"
#include "base/numeric.h"
#include "base/resize/plane_resize.h"

namespace zeph {
namespace {

constexpr double kRareLevelShare = 0.02;  // of the most frequent level
// Two blends in a row scale a value by 22 bits, and 255 shifted by 22 still fits a 32-bit int.
constexpr int kWeightBits = 11;
constexpr int kWeightOne = 1 << kWeightBits;

template <typename From, typename To, typename Formula>
void Transform(View<From> src, View<To> dst, const Formula& formula) {
  for (int y = 0; y < src.height; ++y) std::transform(src.row(y), src.row(y) + src.width, dst.row(y), formula);
}

/// The highest of 255 levels that is not rare, for values from 0 to 1 that include 1.
float CommonCeiling(std::span<const float> values) {
  std::array<int, 256> counts{};
  for (const float value : values) ++counts[SaturateCast<uint8_t>(255 * value)];
  // Level 0 is left out, since a large count of lowest values would make the other levels look
  // rare.
  const int peak = *std::max_element(counts.begin() + 1, counts.end());
  // The walk down ends at the peak's level at the latest, so the result is never 0 and can be
  // divided by. With a peak of 1000, levels with fewer than 20 values are skipped.
  int level = 255;
  while (counts[level] < kRareLevelShare * peak) --level;
  return static_cast<float>(level) / 255;
}

// Works in place, yet the order does not matter: a hole is filled only if its four neighbours are
// nonzero, so one filling never enables another. Holes of two or more adjoining pixels and the
// border stay as they are.
void FillSingleHoles(View<uint8_t> image) {
  for (int y = 1; y < image.height - 1; ++y) {
    for (int x = 1; x < image.width - 1; ++x) {
      const int up = image.at(x, y - 1), down = image.at(x, y + 1), left = image.at(x - 1, y),
                right = image.at(x + 1, y);
      if (image.at(x, y) == 0 && up && down && left && right) image.at(x, y) = (up + down + left + right) / 4;
    }
  }
}

/// Spreads the values over 0..255, without letting a few outliers at the top squeeze the rest.
template <typename ValueOf>
Result EdgeMatch_StretchTo8Bit(ConstView<uint16_t> samples, const ValueOf& valueOf, View<uint8_t> dst) {
  Plane<float> plane;
  RETURN_IF_FAILED(plane.allocate(samples.size()));
  Transform(samples, plane.view(), valueOf);
  const std::span values(plane.data, static_cast<size_t>(plane.width) * plane.height);
  const auto [low, high] = std::ranges::minmax(values);
  // A flat image has no edges, and its range of 0 would be the divisor below.
  if (low == high) return VSDA_ERR_UNSUPPORTED;
  for (float& value : values) value = (value - low) / (high - low);
  const float ceiling = CommonCeiling(values);
  // Values above the ceiling saturate at 255. With a ceiling of 200/255, a value of 40/255 becomes
  // about 51.
  Transform(plane.view(), dst, [&](float value) { return SaturateCast<uint8_t>(value / ceiling * 255); });
  FillSingleHoles(dst);
  return POK;
}

// Two neighbouring indices and the weight of the first, out of 2048; the second gets the rest, so
// flat areas keep their value.
struct Taps {
  int first, second, firstWeight;

  int blend(int a, int b) const { return firstWeight * a + (kWeightOne - firstWeight) * b; }
};

// Halving 640 to 320 puts position 0 at 0.5, hence pixels 0 and 1 with a weight of 1024 each. When
// enlarging, the outer positions fall beyond the first or last centre and take that pixel alone,
// which keeps both indices in range.
Taps TapsAt(int position, int srcSide, int dstSide) {
  const auto at = static_cast<float>(static_cast<double>(srcSide) / dstSide * (position + 0.5) - 0.5);
  if (at < 0) return {0, 0, kWeightOne};
  if (at >= srcSide - 1) return {srcSide - 1, srcSide - 1, kWeightOne};
  const int first = static_cast<int>(at);
  return {first, first + 1, static_cast<int>((1 - (at - first)) * kWeightOne)};
}

/// Bilinear at half-pixel centres, truncated.
Result EdgeMatch_ResizeU8(ConstView<uint8_t> src, View<uint8_t> dst) {
  Buffer<Taps> columns;
  RETURN_IF_FAILED(columns.allocate(dst.width));
  for (int x = 0; x < dst.width; ++x) columns[x] = TapsAt(x, src.width, dst.width);
  for (int y = 0; y < dst.height; ++y) {
    const Taps rows = TapsAt(y, src.height, dst.height);
    const auto column = [&](int x) { return rows.blend(src.at(x, rows.first), src.at(x, rows.second)); };
    for (int x = 0; x < dst.width; ++x) {
      // Blends vertically in the two source columns, then horizontally between them; the shift
      // removes both weights at once.
      dst.at(x, y) = columns[x].blend(column(columns[x].first), column(columns[x].second)) >> 2 * kWeightBits;
    }
  }
  return POK;
}

Result ShowKind(ConstView<uint16_t> depth, ConstView<uint16_t> ir, int32_t kind, View<uint8_t> dst) {
  switch (kind) {
    case kEdgeMatchConfidence:
      // The codes are used as they come, without stretching or hole filling.
      Transform(depth, dst, DepthSample_ConfidenceCode);
      return POK;
    case kEdgeMatchDistance:
      return EdgeMatch_StretchTo8Bit(depth, DepthSample_Distance, dst);
    case kEdgeMatchInfrared:
      return SameSize(ir, depth) ? EdgeMatch_StretchTo8Bit(ir, std::identity(), dst) : VSDA_ERR_UNSUPPORTED;
    default:
      return VSDA_ERR_UNSUPPORTED;
  }
}

}  // namespace

Result EdgeMatch_MakeSearchImage(const PlaneImage& color, Size size, Plane<Pixel3>& bgr) {
  // NV21 has one chroma pair for two by two pixels, so both sides must be even. A size of 321 by
  // 241 becomes 322 by 242, with 121 rows of chroma below the luma in the same plane.
  const int width = AlignUp(size.width, 2), height = AlignUp(size.height, 2);
  Plane<uint8_t> yuv;
  Buffer<uint16_t> work;
  RETURN_IF_FAILED(yuv.allocate({width, height + height / 2}));
  RETURN_IF_FAILED(work.allocate(ImgResize_ImageWorkSize(width)));
  RETURN_IF_FAILED(bgr.allocate({width, height}));
  const PlaneImage resized{PIXEL_NV21, width, height, {yuv.row(0), yuv.row(height)}, {width, width}};
  const PlaneImage converted{PIXEL_BGR24, width, height, {bgr.as<uint8_t>().data}, {3 * width}};
  RETURN_IF_FAILED(ImgResize_SemiPlanarBilinear(work.span(), &color, &resized));
  return ImgCvt_NV21ToBGR24(&resized, &converted);
}

Result EdgeMatch_MakeTemplateSource(ConstView<uint16_t> depth, ConstView<uint16_t> ir, int32_t kind, Size size,
                                    Plane<uint8_t>& source) {
  RETURN_IF_FAILED(source.allocate(depth.size()));
  RETURN_IF_FAILED(ShowKind(depth, ir, kind, source));
  if (size == depth.size()) return POK;
  // Keeps the full-size pixels alive while `source` is allocated anew at the matching size.
  const Plane<uint8_t> full = std::move(source);
  RETURN_IF_FAILED(source.allocate(size));
  return EdgeMatch_ResizeU8(full, source);
}

}  // namespace zeph
