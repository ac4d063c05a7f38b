// Sums over a square window that slides down a plane, at a cost per pixel that does not depend on the radius. Every box
// mean stands on it. Borders are replicated; integer sums are modulo 2^32.
#pragma once

#include "base/border.h"
#include "base/owners.h"
#include "base/view.h"

namespace zeph {

/// The sample-by-sample product of two rows; the same row twice gives its squares.
struct RowProduct {
  const uint8_t* a;
  const uint8_t* b;
};

/// The accumulator of one band. `Sum` is uint32_t, for unsigned rows and RowProduct, or float for floats.
template <typename Sum>
struct BoxSum {
  /// For a positive width and a radius that is not negative.
  [[nodiscard]] Result allocate(int rowWidth, int windowRadius, MemMgr* memory = nullptr) {
    width = rowWidth;
    radius = windowRadius;
    return storage.allocateZeroed(2 * (size_t{1} * width + radius), memory);
  }

  /// The sum of each column over the rows of the window, with room for `radius` entries at both ends.
  Sum* columns() const { return storage.data() + radius; }
  Sum* windows() const { return columns() + width + radius; }

  int width = 0;
  int radius = 0;
  Buffer<Sum> storage;
};

void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint8_t* row);
void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint16_t* row);
void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint32_t* row);
void BoxSum_AddRow(BoxSum<uint32_t>& box, RowProduct row);
void BoxSum_AddRow(BoxSum<float>& box, const float* row);

void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint8_t* entering, const uint8_t* leaving);
void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint16_t* entering, const uint16_t* leaving);
void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint32_t* entering, const uint32_t* leaving);
void BoxSum_SlideRow(BoxSum<uint32_t>& box, RowProduct entering, RowProduct leaving);
void BoxSum_SlideRow(BoxSum<float>& box, const float* entering, const float* leaving);

/// The window sum of every column for the rows now in the accumulator; valid until the next call.
const uint32_t* BoxSum_Windows(BoxSum<uint32_t>& box);
const float* BoxSum_Windows(BoxSum<float>& box);

/// Moves the window to row `y` of a plane of `height` rows, which rowAt(index) gives, and returns its sums. A band
/// calls it for each of its rows in turn, with `first` set for the first.
template <typename Sum, typename RowAt>
const Sum* BoxSum_Advance(BoxSum<Sum>& box, int y, bool first, int height, const RowAt& rowAt) {
  const auto row = [&](int index) { return rowAt(Border_Replicate(index, height)); };
  if (first) {
    std::fill_n(box.columns(), box.width, Sum{0});
    for (int index = y - box.radius; index <= y + box.radius; ++index) BoxSum_AddRow(box, row(index));
  } else {
    BoxSum_SlideRow(box, row(y + box.radius), row(y - box.radius - 1));
  }
  return BoxSum_Windows(box);
}

/// Calls emit(y, const uint32_t* windowSums) for each of `rows`.
template <typename Emit>
Result BoxSum_ForEachRow(ConstView<uint8_t> src, int radius, RowRange rows, const Emit& emit,
                         MemMgr* memory = nullptr) {
  if (src.empty()) return POK;
  BoxSum<uint32_t> box;
  RETURN_IF_FAILED(box.allocate(src.width, radius, memory));
  for (int y = rows.begin; y < rows.end; ++y) {
    emit(y, BoxSum_Advance(box, y, y == rows.begin, src.height, [&](int index) { return src.row(index); }));
  }
  return POK;
}

inline constexpr int kBoxMeanBits = 22;

/// 1 / (2 radius + 1)^2 in Q22, rounded down: a truncated mean of a flat plane is one less than its value.
constexpr uint32_t BoxMean_Reciprocal(int radius) {
  const uint64_t side = 2 * static_cast<uint64_t>(radius) + 1;
  return static_cast<uint32_t>((uint64_t{1} << kBoxMeanBits) / (side * side));
}

enum class BoxRounding { kNearest, kTruncate };

/// out = (sum * BoxMean_Reciprocal(radius) + half or nothing) >> 22, for sums of bytes.
void BoxMean_Row(const uint32_t* sums, uint8_t* out, int width, int radius, BoxRounding rounding);

/// Writes `rows` of `dst`, which has the size of `src` and does not overlap it. PERR_NO_MEMORY.
Result BoxMean_Rows(ConstView<uint8_t> src, View<uint8_t> dst, int radius, BoxRounding rounding, RowRange rows,
                    MemMgr* memory = nullptr);

}  // namespace zeph
