/*
 * Resizes an 8-bit plane with two linear blends. Each axis gets a table of source positions and
 * weights, built once and then read by every band of rows. A band blends two source rows into a
 * 16-bit row of its own and then blends pairs of that row's columns into the destination, so the
 * bands share nothing that they write.
 */
#include "lowlight/common/resize_plane.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kWeightBits = 7;
constexpr int kUnitWeight = 1 << kWeightBits;

/// The two source positions of one destination position.
struct Taps {
  int first;
  int second;
  uint16_t firstWeight;
  uint16_t secondWeight;
};

Result LowLight_BuildResizeTables(int srcLength, int dstLength, Buffer<Taps>& table) {
  RETURN_IF_FAILED(table.allocate(dstLength));
  const float ratio = static_cast<float>(srcLength) / static_cast<float>(dstLength);
  for (int i = 0; i < dstLength; ++i) {
    const float position = static_cast<float>(i) * ratio;
    const int whole = SaturateCast<int>(position);
    const auto weight = SaturateCast<uint16_t>((1 - (position - static_cast<float>(whole))) * kUnitWeight + 0.5f);
    // The clamps keep both positions inside the source. At the end both name the last sample,
    // which is thus repeated when enlarging.
    const int first = std::min(whole, srcLength - 1);
    // The second weight is the remainder to 128, so a flat area keeps its level v whatever the
    // rounding: 128 * 128 * v >> 14 is v.
    table[i] = {first, std::min(first + 1, srcLength - 1), weight, static_cast<uint16_t>(kUnitWeight - weight)};
  }
  return POK;
}

ZEPH_VECTORISED void BlendRows(const uint8_t* first, const uint8_t* second, Taps taps, uint16_t* __restrict out,
                               int width) {
  // Fits 16 bits, since the weights sum to 128 and 128 * 255 is 32640.
  for (int x = 0; x < width; ++x) out[x] = taps.firstWeight * first[x] + taps.secondWeight * second[x];
}

void BlendColumns(const uint16_t* row, const Taps* columns, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const Taps& taps = columns[x];
    out[x] = (taps.firstWeight * row[taps.first] + taps.secondWeight * row[taps.second]) >> (2 * kWeightBits);
  }
}

Result LowLight_ResizeBand(ConstView<uint8_t> src, View<uint8_t> dst, const Taps* rows, const Taps* columns,
                           RowRange band) {
  Buffer<uint16_t> blended;
  RETURN_IF_FAILED(blended.allocate(src.width));
  for (int y = band.begin; y < band.end; ++y) {
    BlendRows(src.row(rows[y].first), src.row(rows[y].second), rows[y], blended.data(), src.width);
    BlendColumns(blended.data(), columns, dst.row(y), dst.width);
  }
  return POK;
}

}  // namespace

Result LowLight_ResizePlane(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.empty()) return PERR_INVALID_ARG;
  // Also keeps the table builder from dividing by a destination length of 0.
  if (dst.empty()) return POK;
  Buffer<Taps> rows, columns;
  RETURN_IF_FAILED(LowLight_BuildResizeTables(src.height, dst.height, rows));
  RETURN_IF_FAILED(LowLight_BuildResizeTables(src.width, dst.width, columns));
  return RunBands(pool, dst.height,
                  [&](RowRange band) { return LowLight_ResizeBand(src, dst, rows.data(), columns.data(), band); });
}

}  // namespace zeph
