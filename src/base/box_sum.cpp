/*
 * Keeps one running sum per column and turns these into window sums by adding up neighbouring
 * columns. For the first row of a band the caller adds 2 radius + 1 rows; after that each step
 * adds one entering row and subtracts one leaving row. SumAcross then pads the column sums at both
 * ends and writes the window sums behind them in the same buffer. BoxMean_Row scales those sums to
 * bytes by a fixed-point reciprocal.
 */
#include "base/box_sum.h"

#include "base/vectorised.h"

namespace zeph {
namespace {

template <typename T>
T SampleAt(const T* row, int x) {
  return row[x];
}

// The largest product, 255 * 255 = 65025, just fits 16 bits.
uint16_t SampleAt(RowProduct row, int x) { return static_cast<uint16_t>(row.a[x] * row.b[x]); }

template <typename Sum, typename Row>
ZEPH_VECTORISED void AddRow(Sum* __restrict columns, Row row, int width) {
  for (int x = 0; x < width; ++x) columns[x] += SampleAt(row, x);
}

// A negative difference wraps in unsigned sums and cancels out: a column of 300 with 10 entering
// and 200 leaving becomes 300 + (2^32 - 190), which is 110 modulo 2^32.
template <typename Sum, typename Row>
ZEPH_VECTORISED void SlideRow(Sum* __restrict columns, Row entering, Row leaving, int width) {
  for (int x = 0; x < width; ++x) columns[x] += SampleAt(entering, x) - SampleAt(leaving, x);
}

// Reads kRadius entries beyond both ends of the columns, so the padding must be filled first.
template <int kRadius, typename Sum>
ZEPH_VECTORISED void SumTaps(const Sum* __restrict columns, Sum* __restrict windows, int width) {
  for (int x = 0; x < width; ++x) {
    Sum sum = columns[x];
    for (int distance = 1; distance <= kRadius; ++distance) sum += columns[x - distance] + columns[x + distance];
    windows[x] = sum;
  }
}

template <typename Sum>
void SumRunning(const Sum* __restrict columns, Sum* __restrict windows, int width, int radius) {
  Sum sum = 0;
  for (int x = -radius; x <= radius; ++x) sum += columns[x];
  windows[0] = sum;
  // With radius 6, windows[1] is windows[0] + columns[7] - columns[-6].
  for (int x = 1; x < width; ++x) windows[x] = sum += columns[x + radius] - columns[x - radius - 1];
}

template <typename Sum>
const Sum* SumAcross(BoxSum<Sum>& box) {
  Sum* columns = box.columns();
  // Without neighbours to add, the column sums are the window sums. The caller then gets the
  // accumulator itself, which the next row changes.
  if (box.radius == 0) return columns;
  // The column sums change with every row, so the replicated edges have to be renewed on each
  // call.
  std::fill_n(columns - box.radius, box.radius, columns[0]);
  std::fill_n(columns + box.width, box.radius, columns[box.width - 1]);

  // A running sum cannot be vectorised, so narrow windows are faster tap by tap.
  constexpr std::array kNarrow{SumTaps<1, Sum>, SumTaps<2, Sum>, SumTaps<3, Sum>, SumTaps<4, Sum>, SumTaps<5, Sum>};
  if (box.radius <= std::ssize(kNarrow)) {
    kNarrow[box.radius - 1](columns, box.windows(), box.width);
  } else {
    SumRunning(columns, box.windows(), box.width, box.radius);
  }
  return box.windows();
}

// The product stays within 32 bits: a sum is at most 255 side^2 and the reciprocal at most 2^22 /
// side^2, so it is at most 255 * 2^22. With radius 1 the reciprocal is 466033; a flat 100 has the
// sum 900, which gives 99 truncated and 100 with the bias of 2^21.
ZEPH_VECTORISED void ScaleRow(const uint32_t* __restrict sums, uint8_t* __restrict out, int width, uint32_t reciprocal,
                              uint32_t bias) {
  for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((sums[x] * reciprocal + bias) >> kBoxMeanBits);
}

}  // namespace

void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint8_t* row) { AddRow(box.columns(), row, box.width); }
void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint16_t* row) { AddRow(box.columns(), row, box.width); }
void BoxSum_AddRow(BoxSum<uint32_t>& box, const uint32_t* row) { AddRow(box.columns(), row, box.width); }
void BoxSum_AddRow(BoxSum<uint32_t>& box, RowProduct row) { AddRow(box.columns(), row, box.width); }
void BoxSum_AddRow(BoxSum<float>& box, const float* row) { AddRow(box.columns(), row, box.width); }

void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint8_t* entering, const uint8_t* leaving) {
  SlideRow(box.columns(), entering, leaving, box.width);
}

void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint16_t* entering, const uint16_t* leaving) {
  SlideRow(box.columns(), entering, leaving, box.width);
}

void BoxSum_SlideRow(BoxSum<uint32_t>& box, const uint32_t* entering, const uint32_t* leaving) {
  SlideRow(box.columns(), entering, leaving, box.width);
}

void BoxSum_SlideRow(BoxSum<uint32_t>& box, RowProduct entering, RowProduct leaving) {
  SlideRow(box.columns(), entering, leaving, box.width);
}

void BoxSum_SlideRow(BoxSum<float>& box, const float* entering, const float* leaving) {
  SlideRow(box.columns(), entering, leaving, box.width);
}

const uint32_t* BoxSum_Windows(BoxSum<uint32_t>& box) { return SumAcross(box); }
const float* BoxSum_Windows(BoxSum<float>& box) { return SumAcross(box); }

void BoxMean_Row(const uint32_t* sums, uint8_t* out, int width, int radius, BoxRounding rounding) {
  const uint32_t bias = rounding == BoxRounding::kNearest ? 1u << (kBoxMeanBits - 1) : 0;
  ScaleRow(sums, out, width, BoxMean_Reciprocal(radius), bias);
}

// Each call has an accumulator of its own, so separate bands share no state. Source rows are read
// again when they leave the window, radius + 1 rows after their own turn, which is why `dst` must
// not overlap `src`.
Result BoxMean_Rows(ConstView<uint8_t> src, View<uint8_t> dst, int radius, BoxRounding rounding, RowRange rows,
                    MemMgr* memory) {
  const auto emit = [&](int y, const uint32_t* sums) { BoxMean_Row(sums, dst.row(y), src.width, radius, rounding); };
  return BoxSum_ForEachRow(src, radius, rows, emit, memory);
}

}  // namespace zeph
