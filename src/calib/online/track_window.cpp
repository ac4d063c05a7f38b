/*
 * Samples a window at subpixel positions and reduces it to the sums that a Lucas-Kanade step
 * needs. `allocate` comes first, then `takePatch` stores the reference patch with its gradients,
 * and `measureMismatch` may follow any number of times against that patch. Both load whole pixels
 * into a scratch buffer and interpolate from there, so the kernels know nothing of image borders.
 * Rows are padded for flat loops; gradients forced to 0 in the padding cancel whatever the other
 * arrays hold there. One object serves one thread at a time, since even a measurement overwrites
 * the scratch.
 */
#include "calib/online/track_window.h"

#include <cmath>

#include "base/border.h"
#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// A weight of 1 becomes 16384, which still fits `int16_t`.
constexpr int kWeightBits = 14;
// Interpolated pixels are kept in 1/32 steps, so 255 becomes 8160 and differences stay within 16
// bits.
constexpr int kPatchFractionBits = 5;
constexpr float kSumScale = 1.0f / (1 << 20);

/// Rows are copied in words of this many pixels.
constexpr int kWord = 8;

/// This many products of a patch difference and a gradient still fit 32 bits.
constexpr int kChunk = 32;

/// The rows of TrackWindow::samples_. kInside is all ones within the window and 0 in the padding.
enum SampleRow { kPatch, kPatchDx, kPatchDy, kDifference, kInside, kSampleRowCount };

struct BilinearWeights {
  int16_t topLeft, topRight, bottomLeft, bottomRight;

  template <int kShift>
  int16_t blend(int16_t a, int16_t b, int16_t c, int16_t d) const {
    // Adding half of the divisor rounds to nearest. For four pixels of 100 and a shift of 9, (100
    // * 16384 + 256) >> 9 = 3200, which is 100 in 1/32 steps.
    return (topLeft * a + topRight * b + bottomLeft * c + bottomRight * d + (1 << (kShift - 1))) >> kShift;
  }

  int16_t blendPixels(const uint8_t* top, int stride) const {
    return blend<kWeightBits - kPatchFractionBits>(top[0], top[1], top[stride], top[stride + 1]);
  }
};

BilinearWeights WeightsAt(TrackPoint position, Point origin) {
  // `origin` is the floor of the position, so both fractions lie from 0 up to 1 and no weight is
  // negative.
  const float a = position.x - origin.x, b = position.y - origin.y;
  const auto fixed = [](float weight) { return static_cast<int16_t>(weight * (1 << kWeightBits) + 0.5); };
  const int16_t topLeft = fixed((1 - a) * (1 - b)), topRight = fixed(a * (1 - b)), bottomLeft = fixed((1 - a) * b);
  // The last weight is the remainder, so the four add up to exactly 16384 and a flat area keeps
  // its value. Fractions 0.25 and 0.5 give 6144, 2048, 6144 and 2048.
  return {topLeft, topRight, bottomLeft, static_cast<int16_t>((1 << kWeightBits) - topLeft - topRight - bottomLeft)};
}

// `length` must be a multiple of `kChunk`, because the inner loop runs over full chunks. Each
// chunk is summed in 32 bits and the total in 64.
float ScaledDot(const int16_t* a, const int16_t* b, int length) {
  int64_t total = 0;
  for (int start = 0; start < length; start += kChunk, a += kChunk, b += kChunk) {
    int32_t sum = 0;
    for (int i = 0; i < kChunk; ++i) sum += a[i] * b[i];
    total += sum;
  }
  return static_cast<float>(total) * kSumScale;
}

ZEPH_VECTORISED GradientMoments InterpolatePatch(const uint8_t* pixels, const ScharrGradient* gradients,
                                                 const int16_t* inside, int stride, int length, BilinearWeights weights,
                                                 int16_t* __restrict patch, int16_t* __restrict dx,
                                                 int16_t* __restrict dy) {
  for (int i = 0; i < length; ++i) patch[i] = weights.blendPixels(pixels + i, stride);
  const ScharrGradient *top = gradients, *bottom = gradients + stride;
  for (int i = 0; i < length; ++i) {
    // The mask of all ones or 0 clears the gradients in the padding. Every later sum multiplies by
    // a gradient, so the patch and the difference need no mask.
    dx[i] = weights.blend<kWeightBits>(top[i].dx, top[i + 1].dx, bottom[i].dx, bottom[i + 1].dx) & inside[i];
    dy[i] = weights.blend<kWeightBits>(top[i].dy, top[i + 1].dy, bottom[i].dy, bottom[i + 1].dy) & inside[i];
  }
  return {ScaledDot(dx, dx, length), ScaledDot(dx, dy, length), ScaledDot(dy, dy, length)};
}

ZEPH_VECTORISED TrackPoint WeighDifference(const uint8_t* pixels, const int16_t* patch, const int16_t* dx,
                                           const int16_t* dy, int stride, int length, BilinearWeights weights,
                                           int16_t* __restrict difference) {
  // Second plane minus patch; the tracker's step formula relies on this sign.
  for (int i = 0; i < length; ++i) difference[i] = weights.blendPixels(pixels + i, stride) - patch[i];
  return {ScaledDot(difference, dx, length), ScaledDot(difference, dy, length)};
}

}  // namespace

Result TrackWindow::allocate(MemMgr* memory, Size size) {
  size_ = size;
  // Interpolation needs one more column than the window. A width of 21 becomes 22 and is rounded
  // up to 24.
  stride_ = AlignUp(size.width + 1, kWord);
  // With 11 rows of 24 that is 264, rounded up to 288.
  length_ = AlignUp(stride_ * size.height, kChunk);
  // The last entry blends with its lower right neighbour at index `length_ + stride_`, hence the
  // extra 1: 313 entries in this example. Zeroing matters because the loaders do not fill the
  // whole tail.
  RETURN_IF_FAILED(pixels_.allocateZeroed(length_ + stride_ + 1, memory));
  RETURN_IF_FAILED(gradients_.allocateZeroed(pixels_.size(), memory));
  RETURN_IF_FAILED(samples_.allocateZeroed({length_, kSampleRowCount}, memory));
  for (int y = 0; y < size.height; ++y) std::fill_n(samples_.row(kInside) + y * stride_, size.width, -1);
  return POK;
}

// On an empty result the earlier patch is still in place, so a caller must not go on to measure
// against it.
std::optional<GradientMoments> TrackWindow::takePatch(ConstView<uint8_t> level, TrackPoint position) {
  const std::optional<Point> origin = originOf(level, position);
  if (!origin) return std::nullopt;
  loadPixels(level, *origin);
  loadGradients(level, *origin);
  return InterpolatePatch(pixels_.data(), gradients_.data(), samples_.row(kInside), stride_, length_,
                          WeightsAt(position, *origin), samples_.row(kPatch), samples_.row(kPatchDx),
                          samples_.row(kPatchDy));
}

std::optional<TrackPoint> TrackWindow::measureMismatch(ConstView<uint8_t> level, TrackPoint position) {
  const std::optional<Point> origin = originOf(level, position);
  if (!origin) return std::nullopt;
  loadPixels(level, *origin);
  return WeighDifference(pixels_.data(), samples_.row(kPatch), samples_.row(kPatchDx), samples_.row(kPatchDy), stride_,
                         length_, WeightsAt(position, *origin), samples_.row(kDifference));
}

std::optional<Point> TrackWindow::originOf(ConstView<uint8_t> level, TrackPoint position) const {
  // Tested in floating point before the conversion to `int`, so NaN or a huge position is refused
  // here and never reaches the cast.
  const bool touches = position.x >= -size_.width && position.x < level.width && position.y >= -size_.height &&
                       position.y < level.height;
  if (!touches) return std::nullopt;
  // Rounds down for negative positions as well: -0.25 starts at -1 with a fraction of 0.75, where
  // truncation would give a negative fraction.
  return Point{static_cast<int>(std::floor(position.x)), static_cast<int>(std::floor(position.y))};
}

void TrackWindow::loadPixels(ConstView<uint8_t> level, Point origin) {
  const int stride = stride_, width = size_.width, height = size_.height;
  // Checks the padded stride, not the width, because the fast path copies whole words up to the
  // end of the row.
  const bool columnsInside = origin.x >= 0 && origin.x + stride <= level.width;
  uint8_t* dst = pixels_.data();
  for (int y = 0; y <= height; ++y, dst += stride) {
    const uint8_t* src = level.row(Border_Reflect101(origin.y + y, level.height));
    if (columnsInside) {
      for (int x = 0; x < stride; x += kWord) std::memcpy(dst + x, src + origin.x + x, kWord);
    } else {
      // The level is wider than the window, so one fold is enough.
      const int last = level.width - 1;
      // In a level 100 wide, column -3 reads 3 and column 102 reads 99 - |99 - 102| = 96. Columns
      // past `width` keep old values, which the zero gradients hide.
      for (int x = 0; x <= width; ++x) dst[x] = src[last - std::abs(last - std::abs(origin.x + x))];
    }
  }
}

void TrackWindow::loadGradients(ConstView<uint8_t> level, Point origin) {
  const Rect needed{origin.x, origin.y, origin.x + size_.width + 1, origin.y + size_.height + 1};
  const Rect inside = Rect_Clip(needed, level.size());
  // Just the part inside the level is written below. Without clearing, gradients of an earlier
  // patch would remain in the part outside.
  if (inside != needed) std::ranges::fill(gradients_, ScharrGradient{});
  for (int y = inside.top; y < inside.bottom; ++y) {
    ImgPlane_ScharrRow(level, y, {inside.left, inside.right},
                       &gradients_[(y - origin.y) * stride_ + inside.left - origin.x]);
  }
}

}  // namespace zeph
