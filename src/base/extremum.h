// The minimum or maximum of 8-bit samples over a small symmetric window, clipped to the plane.
#pragma once

#include <array>

#include "base/result.h"
#include "base/view.h"

namespace zeph {

enum class Extremum { kMin, kMax };

inline constexpr int kMaxElementRadius = 4;

/// The rows up to `radius` above and below the centre take part, each as far to both sides as its half-width.
struct StructuringElement {
  int radius;
  /// By distance from the centre row. The first two are equal, and they never grow.
  std::array<int, kMaxElementRadius + 1> halfWidths;
};

inline constexpr StructuringElement kElementRect3{1, {1, 1}};
inline constexpr StructuringElement kElementRect5{2, {2, 2, 2}};
inline constexpr StructuringElement kElementRound5{2, {2, 2, 1}};
inline constexpr StructuringElement kElementRect7{3, {3, 3, 3, 3}};
inline constexpr StructuringElement kElementEllipse7{3, {3, 3, 2, 0}};
inline constexpr StructuringElement kElementEllipse9{4, {4, 4, 3, 3, 0}};

/// Writes `rows` of `dst`, which has the size of `src` and does not overlap it. PERR_NO_MEMORY.
Result Extremum_FilterRows(Extremum which, const StructuringElement& element, ConstView<uint8_t> src, View<uint8_t> dst,
                           RowRange rows);

}  // namespace zeph
