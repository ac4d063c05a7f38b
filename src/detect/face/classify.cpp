/*
 * Decides whether a square window holds a face by adding up table votes, stage by stage, until one
 * stage falls short. VFD_Level serves the scan: resize, fill the pixels, derive with squares,
 * normalise the windows, then classify them. VFD_Crop serves verification: its constructor
 * integrates the pixels, setWindow places a scaled and turned copy of a cascade, and classify
 * tests that copy at a given corner. Both hand RunStages a way to compute a feature's value, and a
 * normaliser that evens out contrast.
 */
#include "detect/face/classify.h"

#include <bit>
#include <cmath>

#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

/// By kind: the first box's area over that of the inner ones.
constexpr int kInnerWeight[kFaceFeatureKinds] = {2, 2, 3, 3, 2, 1, 1, 3, 3, 4, 4};

// Entry i is the integer part of 16 times the root of i: entry 2 is 22. Entry 255 is 255, so a
// byte is enough.
constexpr std::array<uint8_t, 256> kRoots = [] {
  std::array<uint8_t, 256> roots{};
  for (int index = 0, root = 0; index < 256; ++index) {
    while ((root + 1) * (root + 1) <= 256 * index) ++root;
    roots[index] = static_cast<uint8_t>(root);
  }
  return roots;
}();

// The spread is the squared count times the variance, so its root is the count times the
// deviation. With 324 pixels, half 100 and half 120, the spread is 10497600, VFD_ISqrt gives 3232
// and the result is 83055.
uint32_t Normaliser(int count, int64_t sum, int64_t squares) {
  const int64_t spread = count * squares - sum * sum;
  if (spread < 1) return 0;
  // Far below 2^52, where the floating-point root's integer part is exact.
  const auto root = spread <= INT32_MAX ? VFD_ISqrt(static_cast<int32_t>(spread))
                                        : static_cast<int32_t>(std::sqrt(static_cast<double>(spread)));
  return 0x10000000 / root;
}

/// The products wrap, which the models may rely on.
int Vote(const VFD_WeakRule& rule, int32_t value, uint32_t normaliser) {
  // With bias 0, value 100, normaliser 83055 and scale 100000, the steps are 8305500, then 506,
  // then 50600000, which falls in bin 24.
  const auto response =
      static_cast<int32_t>(static_cast<uint32_t>(rule.bias) + static_cast<uint32_t>(value) * normaliser);
  const auto scaled = static_cast<int32_t>(static_cast<uint32_t>(response >> 14) * static_cast<uint32_t>(rule.scale));
  // The addend rounds to the nearest bin, in 64 bits so that it cannot overflow. Responses beyond
  // the table use its first or last bin.
  const int64_t bin = Clamp<int64_t>((int64_t{scaled} + 0x100000) >> 21, 0, kFaceTableBins - 1);
  int16_t vote;
  std::memcpy(&vote, rule.table + bin * sizeof vote, sizeof vote);
  return vote;
}

template <typename Cascade, typename Value>
VFD_Verdict RunStages(const Cascade& cascade, RowRange stages, uint32_t normaliser, const Value& valueOf) {
  stages.end = std::min(stages.end, static_cast<int>(cascade.size()));
  int margins = 0;
  for (int index = stages.begin; index < stages.end; ++index) {
    int margin = -cascade[index].threshold;
    for (const auto& feature : cascade[index].features) margin += Vote(feature.rule, valueOf(feature), normaliser);
    if (margin < 1) return {.stage = index};
    margins += margin >> 10;
  }
  return {.passed = true, .confidence = DivideOrZero(margins, stages.size())};
}

/// Where an upright box lies in a turned window.
constexpr Rect Turn(int x, int y, int w, int h, int side, int rotation) {
  // Rotations 2 and 3 swap width and height. In a window of 20, the box at (2, 3) of 4 by 5 turns
  // under rotation 2 into one at (3, 14) of 5 by 4.
  switch (rotation) {
    case 2:
      return {y, side - x - w, y + h, side - x};
    case 3:
      return {side - y - h, x, side - y, x + w};
    case 4:
      return {side - x - w, side - y - h, side - x, side - y};
    default:
      return {x, y, x + w, y + h};
  }
}

template <typename T>
T BoxSum(ConstView<T> integral, const Rect& box) {
  // Entries that have wrapped still give the right sum, as long as the sum itself fits T.
  return static_cast<T>(integral.at(box.right, box.bottom) - integral.at(box.left, box.bottom) -
                        integral.at(box.right, box.top) + integral.at(box.left, box.top));
}

template <typename T, bool Squared>
void Integrate(ConstView<uint8_t> image, View<T> integral) {
  std::fill_n(integral.row(0), image.width + 1, T{0});
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* pixels = image.row(y);
    const T* above = integral.row(y);
    T* out = integral.row(y + 1);
    T sum = out[0] = 0;
    for (int x = 0; x < image.width; ++x) {
      sum += Squared ? pixels[x] * pixels[x] : pixels[x];
      out[x + 1] = above[x + 1] + sum;
    }
  }
}

ZEPH_VECTORISED void VFD_GranuleImage(ConstView<uint16_t> sums, Size size, int level, View<uint8_t> granules) {
  const int side = 1 << level;
  for (int y = 0; y + side <= size.height; ++y) {
    const uint16_t *top = sums.row(y), *bottom = sums.row(y + side);
    uint8_t* __restrict out = granules.row(y);
    for (int x = 0; x + side <= size.width; ++x) {
      // The cast undoes the wrap of the sums: at level 3 the largest total is 64 * 255 = 16320,
      // which fits 16 bits.
      out[x] = static_cast<uint16_t>(bottom[x + side] - bottom[x] - top[x + side] + top[x]) >> 2 * level;
    }
  }
}

/// Enlarges the features of a window, keeping them inside it and the areas of their boxes in proportion.
struct Enlarger {
  int scale(int length) const { return (length * factor + 512) >> 10; }

  /// Along one axis: `outer` is made of parts like `inner`, which keeps its place among them.
  void parts(uint8_t& outerAt, uint8_t& outerSide, uint8_t& innerAt, uint8_t& innerSide) const {
    // Scaling both sides separately would break the ratio that kInnerWeight counts on. At factor
    // 1474 and side 29, an outer side of 9 at 3 with an inner one of 3 at 6 has count 3, index 1
    // and part 4: the outer becomes 12 at 5, the inner 4 at 9. By itself, 9 would have become 13.
    const int count = outerSide / innerSide, index = (innerAt - outerAt) / innerSide;
    const int part = std::min(scale(innerSide), side / count);
    outerAt = Clamp(scale(innerAt) - index * part, 0, side - count * part);
    outerSide = count * part;
    innerAt = outerAt + index * part;
    innerSide = part;
  }

  void single(uint8_t& at, uint8_t& length) const {
    length = std::min(scale(length), side);
    at = std::min(scale(at), side - length);
  }

  void operator()(VFD_HaarFeature& feature) const {
    auto& [outer, inner, third] = feature.boxes;
    if (kInnerWeight[feature.kind] == 1) {
      for (VFD_Box* box : {&outer, &inner}) {
        single(box->x, box->w);
        single(box->y, box->h);
      }
      return;
    }
    parts(outer.x, outer.w, inner.x, inner.w);
    parts(outer.y, outer.h, inner.y, inner.h);
    if (feature.kind != 4) return;
    third = inner;
    third.x += inner.w;
    third.y += inner.h;
  }

  int factor;  ///< times 1024
  int side;
};

}  // namespace

int32_t VFD_ISqrt(int32_t value) {
  if (value < 0) return -1;
  // Leaves at most 8 bits to index the table, dropping them in pairs so that the root shifts by
  // whole bits. 10000 loses 6 bits and becomes 156, whose entry 199 gives 1592 and then 99.
  const int halvings = std::max((static_cast<int>(std::bit_width(static_cast<uint32_t>(value))) - 7) / 2, 0);
  return kRoots[value >> 2 * halvings] << halvings >> 4;
}

Result VFD_Level::allocate(int maxSide, MemMgr* memory) {
  for (Plane<uint8_t>& plane : granules_) RETURN_IF_FAILED(plane.allocate({maxSide, maxSide}, memory));
  RETURN_IF_FAILED(sums_.allocate({maxSide + 1, maxSide + 1}, memory));
  return squares_.allocate({maxSide + 1, maxSide + 1}, memory);
}

View<uint8_t> VFD_Level::resize(Size size) {
  size_ = size;
  return granules_[0].crop({0, 0, size.width, size.height});
}

void VFD_Level::derive(bool withSquares) {
  const ConstView<uint8_t> image = resize(size_);
  Integrate<uint16_t, false>(image, sums_);
  // When this is skipped, the squares of an earlier level remain, so normalise must not follow.
  if (withSquares) Integrate<uint32_t, true>(image, squares_);
  for (int level = 1; level < kGranuleLevels; ++level) VFD_GranuleImage(sums_, size_, level, granules_[level]);
}

void VFD_Level::normalise(std::span<VFD_Window> windows) const {
  constexpr int kInner = kFaceWindow - 2;
  for (VFD_Window& window : windows) {
    // Leaves out a rim of one pixel. The upper part sums to at most 18 * 10 * 255 = 45900, while
    // all 324 pixels could reach 82620.
    const int left = window.x + 1, top = window.y + 1, right = left + kInner, bottom = top + kInner, middle = top + 10;
    // In two parts, since the whole could pass 65535.
    const int sum =
        BoxSum<uint16_t>(sums_, {left, top, right, middle}) + BoxSum<uint16_t>(sums_, {left, middle, right, bottom});
    window.normaliser = Normaliser(kInner * kInner, sum, BoxSum<uint32_t>(squares_, {left, top, right, bottom}));
  }
}

VFD_Verdict VFD_Level::classify(const VFD_CascadeB& cascade, const VFD_Window& window, int rotation,
                                RowRange stages) const {
  const auto mean = [&](VFD_Granule point) {
    // Turned as a square, not a point, since a granule is looked up by its top left corner: (2, 3)
    // at level 1 under rotation 4 becomes (16, 15).
    const Rect place = Turn(point.x, point.y, 1 << point.level, 1 << point.level, kFaceWindow, rotation);
    return granules_[point.level].at(window.x + place.left, window.y + place.top);
  };
  return RunStages(cascade, stages, window.normaliser, [&](const VFD_GranuleFeature& feature) {
    const int half = feature.count / 2;
    int value = 0;
    for (int index = 0; index < half; ++index)
      value += mean(feature.points[index]) - mean(feature.points[half + index]);
    return value;
  });
}

VFD_Crop::VFD_Crop(ConstView<uint8_t> pixels) {
  Integrate<uint32_t, false>(pixels, PackedView(sums_.data(), kPitch, kPitch));
  Integrate<uint32_t, true>(pixels, PackedView(squares_.data(), kPitch, kPitch));
}

void VFD_Crop::setWindow(const VFD_CascadeA& cascade, int rotation, double factor) {
  const auto scaled = [&](int length) { return static_cast<int>(length * factor + 0.5); };
  side_ = scaled(kFaceWindow);
  margin_ = scaled(1);
  innerSide_ = scaled(kFaceWindow - 2);
  const Enlarger enlarge{static_cast<int>(factor * 1024), side_};
  // Starts from the given cascade each time, so that enlargements do not add up; the tables stay
  // shared.
  placed_ = cascade;
  for (auto& stage : placed_) {
    for (VFD_HaarFeature& feature : stage.features) {
      enlarge(feature);
      for (VFD_Box& box : feature.boxes) {
        const Rect turned = Turn(box.x, box.y, box.w, box.h, side_, rotation);
        box.x = turned.left;
        box.y = turned.top;
        box.w = Rect_Width(turned);
        box.h = Rect_Height(turned);
      }
    }
  }
}

VFD_Verdict VFD_Crop::classify(Point corner) const {
  const auto sum = [&](const auto& integral, int x, int y, int w, int h) {
    const int left = corner.x + x, top = corner.y + y;
    return static_cast<int32_t>(
        BoxSum<uint32_t>(PackedView(integral.data(), kPitch, kPitch), {left, top, left + w, top + h}));
  };
  const auto inner = [&](const auto& integral) { return sum(integral, margin_, margin_, innerSide_, innerSide_); };
  const uint32_t normaliser = Normaliser(innerSide_ * innerSide_, inner(sums_), inner(squares_));
  // A flat window is refused here. Before the first setWindow the inner side is 0, which ends here
  // too.
  if (normaliser == 0) return {};
  return RunStages(placed_, {0, INT32_MAX}, normaliser, [&](const VFD_HaarFeature& feature) {
    const auto box = [&](int index) {
      const auto [x, y, w, h] = feature.boxes[index];
      return sum(sums_, x, y, w, h);
    };
    // The weight evens out the areas, so uniform pixels give about 0 whatever their brightness. An
    // empty third box adds nothing.
    return kInnerWeight[feature.kind] * (box(1) + box(2)) - box(0);
  });
}

}  // namespace zeph
