// What the spin and zoom blurs share: each pixel becomes a weighted mean of samples along a path.
#pragma once

#include <cmath>
#include <numbers>
#include <type_traits>

#include "base/numeric.h"
#include "effects/toolkit/images.h"

namespace zeph {

/// 0, 1 or 2 for a shorter side below 2000, below 3000, or larger. Larger pictures are sampled more sparsely.
inline int Smear_SizeClass(Size size) {
  const int side = std::min(size.width, size.height);
  return side < 2000 ? 0 : side < 3000 ? 1 : 2;
}

inline float Smear_Diagonal(Size size) {
  return std::sqrt(static_cast<float>(int64_t{size.width} * size.width + int64_t{size.height} * size.height));
}

inline float Smear_Radians(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180); }

/// A pixel as seen from a centre.
struct Polar {
  Polar(Point centre, int x, int y)
      : centreX(centre.x),
        centreY(centre.y),
        dx(x - int64_t{centre.x}),
        dy(y - int64_t{centre.y}),
        radius(std::sqrt(static_cast<float>(double{dx} * dx + double{dy} * dy))) {}

  float centreX, centreY, dx, dy, radius;
};

/// Calls visit(x, y) for the pixel at a position truncated toward zero, if the image has it. Without `Checked` the
/// caller knows that it does.
template <bool Checked = true, typename Visit>
void Smear_Sample(Size image, float x, float y, const Visit& visit) {
  if (!Checked || (x > -1 && y > -1 && x < image.width && y < image.height))
    visit(static_cast<int>(x), static_cast<int>(y));
}

/// Whether a path of `steps` steps from the pixel (x, y) that keeps within `reach` pixels of it stays in the image,
/// also when every step rounds its position off by some millionths of the largest coordinate that the path is computed
/// from: then its samples need no check. Anything not finite gives false.
inline bool Smear_StaysInside(Size image, int x, int y, const Polar& pixel, float reach, int64_t steps) {
  constexpr float kDriftPerStep = 1.0f / (1 << 20);  // a generous bound of the relative rounding of one float step
  const float scale = std::max(static_cast<float>(std::max(image.width, image.height)),
                               std::abs(pixel.centreX) + std::abs(pixel.centreY) + pixel.radius);
  const float margin = reach + 2 + static_cast<float>(steps + 4) * scale * kDriftPerStep;
  return x - margin > 0 && y - margin > 0 && x + margin < image.width - 1 && y + margin < image.height - 1;
}

/// Runs walk(std::true_type) when the path may leave the image, else walk(std::false_type): the same walk, compiled
/// without the checks.
template <typename Walk>
void Smear_WalkChecked(bool staysInside, const Walk& walk) {
  if (staysInside) {
    walk(std::false_type{});
  } else {
    walk(std::true_type{});
  }
}

template <bool WithChroma>
class SampleSum {
 public:
  explicit SampleSum(const LsYuv& source) : source_(source) {}

  void add(int x, int y, uint32_t weight = 1) {
    total_ += weight;
    luma_ += weight * source_.luma.at(x, y);
    if constexpr (WithChroma) {
      const Pixel2 pair = source_.pairAt(x, y);
      first_ += weight * pair[0];
      second_ += weight * pair[1];
    }
  }

  /// False when nothing was added.
  bool store(const LsYuv& destination, int x, int y) const {
    if (total_ == 0) return false;
    destination.luma.at(x, y) = mean(luma_);
    if constexpr (WithChroma) destination.pairAt(x, y) = {mean(first_), mean(second_)};
    return true;
  }

 private:
  uint8_t mean(uint32_t sum) const { return SaturateCast<uint8_t>((sum + total_ / 2) / total_); }

  const LsYuv& source_;
  uint32_t total_ = 0, luma_ = 0, first_ = 0, second_ = 0;
};

/// Calls gather(x, y, sum) for each pixel of `rows`, which start at an even one. A pixel to whose sum nothing is added
/// stays. A chroma pair comes from the last pixel of its block that changes, so each block is done backward and only
/// that pixel sums chroma.
template <typename Gather>
[[gnu::flatten]] void Smear_Rows(const LsYuv source, const LsYuv destination, RowRange rows, const Gather& gather) {
  const auto smear = [&](auto sum, int x, int y) {
    gather(x, y, sum);
    return sum.store(destination, x, y);
  };
  for (int top = rows.begin; top < rows.end; top += 2) {
    for (int left = 0; left < source.luma.width; left += 2) {
      bool pairDone = !destination.hasOwnPair(left, top);
      for (int y = std::min(top + 1, rows.end - 1); y >= top; --y) {
        for (int x = std::min(left + 1, source.luma.width - 1); x >= left; --x) {
          if (pairDone) {
            smear(SampleSum<false>(source), x, y);
          } else {
            pairDone = smear(SampleSum<true>(source), x, y);
          }
        }
      }
    }
  }
}

}  // namespace zeph
