// Interpolation of rows of non-negative map values. Means are truncated, and the last value repeats.
#pragma once

#include <cstdint>

namespace zeph {

/// The values of two maps at one position.
struct MapPair {
  int16_t low;
  int16_t high;

  bool operator==(const MapPair&) const = default;
};

/// `out` gets 1, 2 or 4 times `count` pairs.
void LowLight_PackRows(const int16_t* low, const int16_t* high, int count, MapPair* out);
void LowLight_PackRowsUp2(const int16_t* low, const int16_t* high, int count, MapPair* out);
void LowLight_PackRowsUp4(const int16_t* low, const int16_t* high, int count, MapPair* out);

/// `out` gets 2 or 4 times `count` values.
void LowLight_RowUp2(const int16_t* row, int count, int16_t* out);
void LowLight_RowUp4(const int16_t* row, int count, int16_t* out);

/// `out` may be either input.
void LowLight_AverageRows(const int16_t* first, const int16_t* second, int count, int16_t* out);
void LowLight_AveragePackedRows(const MapPair* first, const MapPair* second, int count, MapPair* out);

}  // namespace zeph
