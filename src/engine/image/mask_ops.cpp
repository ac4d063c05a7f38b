/*
 * Makes and combines 8-bit planes pixel by pixel: each operation is a small lambda that
 * Pointwise_Apply runs over the planes. The threshold tests share one range test, Between, and
 * differ in the bounds they hand it, where -1 below or 256 above leaves that side open.
 */
#include "engine/image/mask_ops.h"

#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr uint8_t MaskOf(bool holds) { return holds ? 255 : 0; }

/// The test above < value < below, in a form that compares bytes.
auto Between(int above, int below) {
  // Turns the exclusive bounds into inclusive ones, clamping first so that an extreme threshold
  // cannot overflow. Between(0, 100) accepts 1 to 99. Between(300, 256) gives first 256 and last
  // 255, an empty range, so low becomes 255 and high 0 and no byte passes.
  const int first = Clamp(above, -1, 255) + 1, last = Clamp(below, 0, 256) - 1;
  const auto low = static_cast<uint8_t>(first <= last ? first : 255);
  const auto high = static_cast<uint8_t>(first <= last ? last : 0);
  return [low, high](uint8_t value) { return MaskOf((value >= low) & (value <= high)); };
}

}  // namespace

void ImageMat_AndMasks(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst) {
  // The smaller byte is nonzero exactly when both are, so inputs need not be 0 or 255.
  const auto both = [](uint8_t p, uint8_t q) { return MaskOf(std::min(p, q) != 0); };
  Pointwise_Apply(pool, a.size(), dst, both, a, b);
}

void ImageMat_MaxInPlace(TaskPool* pool, View<uint8_t> a, ConstView<uint8_t> b) {
  const auto larger = [](uint8_t p, uint8_t q) { return std::max(p, q); };
  Pointwise_Apply(pool, a.size(), a, larger, a, b);
}

void ImageMat_SubtractSat(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst) {
  // Raising p to at least q keeps the difference from going negative: 10 and 30 give 30 - 30 = 0.
  const auto excess = [](uint8_t p, uint8_t q) { return std::max(p, q) - q; };
  Pointwise_Apply(pool, a.size(), dst, excess, a, b);
}

void ImgPlane_BinarizeNonZero(TaskPool* pool, View<uint8_t> plane) { ImageMat_ThresholdAbove(pool, plane, plane, 0); }

void ImageMat_ThresholdBelow(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold) {
  Pointwise_Apply(pool, src.size(), dst, Between(-1, threshold), src);
}

void ImageMat_ThresholdAbove(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold) {
  Pointwise_Apply(pool, src.size(), dst, Between(threshold, 256), src);
}

void ImgPlane_ThresholdNonZeroBelow(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold) {
  Pointwise_Apply(pool, src.size(), dst, Between(0, threshold), src);
}

void ImageMat_AbsDiffThreshold(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                               int threshold) {
  const auto differs = [exceeds = Between(threshold, 256)](uint8_t p, uint8_t q) {
    return exceeds(static_cast<uint8_t>(std::max(p, q) - std::min(p, q)));
  };
  Pointwise_Apply(pool, a.size(), dst, differs, a, b);
}

}  // namespace zeph
