// The median of a fixed number of bytes without a branch, for loops that the compiler is to vectorise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zeph {

struct MedianExchange {
  int low;
  int high;
};

/// Calls visit(MedianExchange) for each step of Batcher's odd-even merge sort of `count` values.
template <typename Visit>
constexpr void Median_ForEachExchange(int count, Visit visit) {
  for (int run = 1; run < count; run *= 2) {
    for (int gap = run; gap >= 1; gap /= 2) {
      for (int start = gap % run; start + gap < count; start += 2 * gap) {
        for (int i = start; i < start + gap && i + gap < count; ++i) {
          if (i / (2 * run) == (i + gap) / (2 * run)) visit(MedianExchange{i, i + gap});
        }
      }
    }
  }
}

constexpr int Median_CountExchanges(int count) {
  int steps = 0;
  Median_ForEachExchange(count, [&](MedianExchange) { ++steps; });
  return steps;
}

template <int kCount>
inline constexpr auto kMedianNetwork = [] {
  std::array<MedianExchange, Median_CountExchanges(kCount)> network{};
  int step = 0;
  Median_ForEachExchange(kCount, [&](MedianExchange exchange) { network[step++] = exchange; });
  return network;
}();

/// Runs an unrolled sorting network over `values`. The compiler drops the steps that the middle value does not depend
/// on.
template <int kCount>
inline uint8_t Median_OfValues(uint8_t (&values)[kCount]) {
#pragma GCC unroll 512
  for (size_t step = 0; step < kMedianNetwork<kCount>.size(); ++step) {
    const auto [low, high] = kMedianNetwork<kCount>[step];
    const uint8_t a = values[low], b = values[high];
    values[low] = a < b ? a : b;
    values[high] = a < b ? b : a;
  }
  return values[kCount / 2];
}

}  // namespace zeph
