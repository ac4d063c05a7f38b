#include "engine/image/area_shrink.h"

#include <cmath>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kColumnWeightBits = 12;
constexpr int kRowWeightBits = 11;
constexpr int kSumBits = kColumnWeightBits + kRowWeightBits;

/// Slivers of a source pixel up to this width do not count.
constexpr float kMinCoverage = 0.001f;

enum class Axis { kColumns, kRows };

/// The source pixels of one output column or row. A cell of one pixel has only a first weight.
struct AreaCell {
  int first, last;
  uint16_t firstWeight, middleWeight, lastWeight;
};

AreaCell MakeCell(int index, int srcSize, float scale, Axis axis) {
  const float begin = static_cast<float>(index) * scale, end = begin + scale;
  const float extent = std::min(scale, static_cast<float>(srcSize) - begin);
  const int wholeEnd = std::min(SaturateCast<int>(end), srcSize - 1);
  const int wholeBegin = std::min(SaturateCast<int>(std::ceil(begin)), wholeEnd);
  const float head = static_cast<float>(wholeBegin) - begin, tail = end - static_cast<float>(wholeEnd);
  const bool hasHead = head > kMinCoverage, hasTail = tail > kMinCoverage;

  const auto whole = static_cast<float>(1 << (axis == Axis::kColumns ? kColumnWeightBits : kRowWeightBits));
  const auto weight = [&](float coverage) { return SaturateCast<uint16_t>(coverage * whole / extent + 0.5f); };
  AreaCell cell{hasHead ? wholeBegin - 1 : wholeBegin, hasTail ? wholeEnd : wholeEnd - 1, weight(hasHead ? head : 1),
                weight(1), weight(hasTail ? std::min({tail, 1.0f, extent}) : 1)};
  if (cell.last > cell.first) return cell;
  // A lone row counts by its coverage even when it is the tail; a lone column then counts as a whole one.
  return {cell.first, cell.first, axis == Axis::kRows && !hasHead ? cell.lastWeight : cell.firstWeight, 0, 0};
}

Result BuildCells(MemMgr* memory, int srcSize, int dstSize, Axis axis, Buffer<AreaCell>& cells) {
  RETURN_IF_FAILED(cells.allocate(dstSize, memory));
  const float scale = static_cast<float>(srcSize) / static_cast<float>(dstSize);
  for (int index = 0; index < dstSize; ++index) cells[index] = MakeCell(index, srcSize, scale, axis);
  return POK;
}

/// The weighted sums down the rows of a cell, for every source sample.
ZEPH_VECTORISED void SumDown(ConstView<uint8_t> src, AreaCell cell, uint32_t* __restrict sums) {
  const uint8_t *first = src.row(cell.first), *last = src.row(cell.last);
  for (int x = 0; x < src.width; ++x) sums[x] = first[x] * cell.firstWeight + last[x] * cell.lastWeight;

  for (int y = cell.first + 1; y < cell.last; y += 2) {
    const uint8_t *upper = src.row(y), *lower = src.row(y + 1);
    const uint16_t lowerMask = y + 1 < cell.last ? 255 : 0;
    for (int x = 0; x < src.width; ++x) {
      sums[x] += static_cast<uint16_t>(upper[x] + (lower[x] & lowerMask)) * cell.middleWeight;
    }
  }
}

/// Sums across each cell. Running totals give its middle in one subtraction, so no loop has an unpredictable length.
template <int Channels>
void SumAcross(const uint32_t* __restrict sums, int count, uint32_t* __restrict totals, std::span<const AreaCell> cells,
               uint8_t* __restrict dst) {
  uint32_t running[Channels] = {};
#pragma GCC unroll 4
  for (ptrdiff_t x = 0; x < count; x += Channels) {
    for (int c = 0; c < Channels; ++c) totals[x + c] = running[c] += sums[x + c];
  }
  for (const AreaCell cell : cells) {
    for (int c = 0; c < Channels; ++c) {
      const ptrdiff_t first = ptrdiff_t{cell.first} * Channels + c, last = ptrdiff_t{cell.last} * Channels + c;
      const uint32_t middle = totals[last] - sums[last] - totals[first];
      const uint32_t sum = sums[first] * cell.firstWeight + middle * cell.middleWeight + sums[last] * cell.lastWeight;
      *dst++ = static_cast<uint8_t>(std::min((sum + (1u << (kSumBits - 1))) >> kSumBits, 255u));
    }
  }
}

}  // namespace

// Nothing is rounded between the two directions, so their order is free: going down first keeps the pass that reads
// every source pixel in vector registers.
template <typename T>
Result ImgPlane_ShrinkByArea(TaskPool* pool, MemMgr* memory, ConstView<T> src, View<T> dst) {
  Buffer<AreaCell> columns, rows;
  RETURN_IF_FAILED(BuildCells(memory, src.width, dst.width, Axis::kColumns, columns));
  RETURN_IF_FAILED(BuildCells(memory, src.height, dst.height, Axis::kRows, rows));
  const ConstView<uint8_t> samples = src.template as<uint8_t>();
  return RunBands(pool, dst.height, [&](RowRange band) -> Result {
    Plane<uint32_t> scratch;
    RETURN_IF_FAILED(scratch.allocate({samples.width, 2}));
    uint32_t *sums = scratch.row(0), *totals = scratch.row(1);
    for (int y = band.begin; y < band.end; ++y) {
      SumDown(samples, rows[y], sums);
      SumAcross<sizeof(T)>(sums, samples.width, totals, columns.span(), dst.template as<uint8_t>().row(y));
    }
    return POK;
  });
}

template Result ImgPlane_ShrinkByArea(TaskPool*, MemMgr*, ConstView<uint8_t>, View<uint8_t>);
template Result ImgPlane_ShrinkByArea(TaskPool*, MemMgr*, ConstView<Pixel2>, View<Pixel2>);

}  // namespace zeph
