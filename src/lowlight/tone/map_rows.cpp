/*
 * Enlarges and averages rows of map values, single or paired. The public functions choose a factor
 * and a reader of values; Expand then walks the row, and Bisect fills the gap between each value
 * and its right neighbour. The overloads of Mean let the same templates serve both kinds.
 */
#include "lowlight/tone/map_rows.h"

#include <algorithm>

namespace zeph {
namespace {

int16_t Mean(int16_t a, int16_t b) { return (a + b) >> 1; }
MapPair Mean(MapPair a, MapPair b) { return {Mean(a.low, b.low), Mean(a.high, b.high)}; }

/// Fills `kFactor` values from `from` toward `to` by repeated halving.
template <int kFactor, typename T>
void Bisect(T from, T to, T* out) {
  // `from` is written but `to` is not, as it opens the next group. A factor of 4 from 0 to 7
  // halves at 3, then at 1 and 5, and gives 0, 1, 3, 5.
  if constexpr (kFactor == 1) {
    *out = from;
  } else {
    Bisect<kFactor / 2>(from, Mean(from, to), out);
    Bisect<kFactor / 2>(Mean(from, to), to, out + kFactor / 2);
  }
}

template <int kFactor, typename T, typename ValueAt>
void Expand(const ValueAt& valueAt, int count, T* out) {
  // At the last value both ends are the same, so 0, 8 enlarged by 4 ends in four 8s. With a factor
  // above 1, `out` must not overlap the input, or later values would be overwritten before they
  // are read.
  for (int i = 0; i < count; ++i) Bisect<kFactor>(valueAt(i), valueAt(std::min(i + 1, count - 1)), out + kFactor * i);
}

auto Values(const int16_t* row) {
  return [row](int i) { return row[i]; };
}

auto Pairs(const int16_t* low, const int16_t* high) {
  return [low, high](int i) { return MapPair{low[i], high[i]}; };
}

template <typename T>
void Average(const T* first, const T* second, int count, T* out) {
  for (int i = 0; i < count; ++i) out[i] = Mean(first[i], second[i]);
}

}  // namespace

void LowLight_PackRows(const int16_t* low, const int16_t* high, int count, MapPair* out) {
  Expand<1>(Pairs(low, high), count, out);
}

void LowLight_PackRowsUp2(const int16_t* low, const int16_t* high, int count, MapPair* out) {
  Expand<2>(Pairs(low, high), count, out);
}

void LowLight_PackRowsUp4(const int16_t* low, const int16_t* high, int count, MapPair* out) {
  Expand<4>(Pairs(low, high), count, out);
}

void LowLight_RowUp2(const int16_t* row, int count, int16_t* out) { Expand<2>(Values(row), count, out); }

void LowLight_RowUp4(const int16_t* row, int count, int16_t* out) { Expand<4>(Values(row), count, out); }

void LowLight_AverageRows(const int16_t* first, const int16_t* second, int count, int16_t* out) {
  Average(first, second, count, out);
}

void LowLight_AveragePackedRows(const MapPair* first, const MapPair* second, int count, MapPair* out) {
  Average(first, second, count, out);
}

}  // namespace zeph
