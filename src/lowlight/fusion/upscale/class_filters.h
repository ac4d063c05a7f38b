// The upscaler's trained filters. The source pixels around a pixel, each above or below their mean, give its class;
// the class has one linear filter over those pixels for each new pixel of its factor x factor block.
// tools/edge_filters fits the tables during the build.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"

namespace zeph {

extern const int16_t EdgeFilterTable2[], EdgeFilterTable3[], EdgeFilterTable4[];

template <int kFactor>
struct EdgeFilters {
  /// In source pixels: a square for factor 2, else a diamond.
  static constexpr auto kPattern = [] {
    if constexpr (kFactor == 2) {
      return std::array<Point, 9>{{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    } else {
      return std::array<Point, 13>{{{0, -2},
                                    {-1, -1},
                                    {0, -1},
                                    {1, -1},
                                    {-2, 0},
                                    {-1, 0},
                                    {0, 0},
                                    {1, 0},
                                    {2, 0},
                                    {-1, 1},
                                    {0, 1},
                                    {1, 1},
                                    {0, 2}}};
    }
  }();
  static constexpr int kTaps = kPattern.size();
  static constexpr int kClasses = 1 << (kTaps - 1);
  static constexpr int kWeightBits = kFactor == 2 ? 14 : 13;

  /// The source pixel itself is never filtered, but the table of factor 2 has a place for it.
  static constexpr int kWeightsPerClass = kTaps * (kFactor == 2 ? 4 : kFactor * kFactor - 1);

  using Samples = std::array<int, kTaps>;

  /// A pattern and its complement share a class.
  static constexpr int ClassOf(const Samples& samples) {
    constexpr int kReciprocal = (65536 + kTaps / 2) / kTaps;
    int sum = 0, code = 0;
    for (const int sample : samples) sum += sample;
    const int mean = (sum * kReciprocal) >> 16;
    for (int tap = 0; tap < kTaps; ++tap) code |= (samples[tap] > mean) << tap;
    return code < kClasses ? code : 2 * kClasses - 1 - code;
  }

  /// Where, within a class, the weight of `tap` for block pixel (dx, dy) lies.
  static constexpr int WeightIndex(int tap, int dx, int dy) {
    if (kFactor == 2) return 4 * tap + 2 * dy + dx;
    return dy == 0 ? tap * (kFactor - 1) + dx - 1 : kTaps * (dy * kFactor - 1) + tap * kFactor + dx;
  }
};

}  // namespace zeph
