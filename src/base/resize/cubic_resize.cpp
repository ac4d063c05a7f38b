/*
 * Resizes 8-bit planes by cubic convolution in two steps: source rows are filtered horizontally
 * into a ring of four buffers, and those four are blended into a destination row. The general path
 * takes its weights from a table and keeps 32-bit intermediates, while exact doubling uses fixed
 * weights and 8-bit intermediates. Both cut the destination into bands, and each band has its own
 * ring and row buffers, so the bands share no scratch.
 */
#include "base/resize/cubic_resize.h"

#include "base/bands.h"
#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// A source position is resolved to 1/1024 of a pixel. The table has one more entry because a
// fraction just below 1 rounds up to phase 1024.
constexpr int kPhases = 1024;
constexpr int kMinSide = 5;

/// The kernel at distances t and 1 + t.
struct PhaseWeights {
  int16_t inner, outer;
};

// The last entry stays zero, which is the kernel's value at distances 1 and 2. Adding 0.5 and
// truncating rounds negative values towards zero: at phase 512 inner is 576 and outer is -64 +
// 0.5, stored as -63, so the four weights sum to 1026.
constexpr auto kWeights = [] {
  std::array<PhaseWeights, kPhases + 1> table{};
  for (int phase = 0; phase < kPhases; ++phase) {
    const double t = static_cast<double>(phase) / kPhases, s = 1 + t;
    table[phase] = {static_cast<int16_t>(((1.5 * t - 2.5) * t * t + 1) * 1024 + 0.5),
                    static_cast<int16_t>((((-0.5 * s + 2.5) * s - 4) * s + 2) * 1024 + 0.5)};
  }
  return table;
}();

/// The four horizontally filtered rows around a source row. Going down the destination, each is filtered once.
template <typename T>
class RowRing {
 public:
  // `storage` holds 4 * length elements and must outlive the ring.
  RowRing(T* storage, int length, int sourceRows) : storage_(storage), length_(length), sourceRows_(sourceRows) {}

  /// Rows index - 1 ... index + 2; filter(sourceRow, buffer) makes those that are missing.
  template <typename Filter>
  std::array<const T*, 4> around(int index, const Filter& filter) {
    std::array<const T*, 4> rows;
    for (int tap = 0; tap < 4; ++tap) {
      // Four neighbouring rows fall into four different slots. At the borders clamped rows repeat
      // and share one slot: index 0 asks for rows 0, 0, 1, 2 and filters three.
      const int row = Border_Replicate(index - 1 + tap, sourceRows_);
      T* buffer = storage_ + ptrdiff_t{row % 4} * length_;
      // The slot is marked as held and filled in the same step. The pointers returned stay good
      // until the next call, which may refill a slot.
      if (std::exchange(held_[row % 4], row) != row) filter(row, buffer);
      rows[tap] = buffer;
    }
    return rows;
  }

 private:
  T* storage_;
  int length_, sourceRows_;
  std::array<int, 4> held_{-1, -1, -1, -1};
};

// The sums stay in Q10, unrounded, so that rounding happens once, after the vertical step.
void FilterAcross(const uint8_t* src, int width, std::span<const CubicTaps> columns, int32_t* out) {
  for (const auto& [index, weights] : columns) {
    int32_t sum = 0;
    // Away from the borders all four samples exist and need no clamping.
    if (index >= 1 && index + 2 < width) {
      for (int tap = 0; tap < 4; ++tap) sum += weights[tap] * src[index - 1 + tap];
    } else {
      for (int tap = 0; tap < 4; ++tap) sum += weights[tap] * src[Border_Replicate(index - 1 + tap, width)];
    }
    *out++ = sum;
  }
}

ZEPH_VECTORISED void FilterDown(std::array<const int32_t*, 4> rows, std::array<int16_t, 4> weights,
                                uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const int32_t sum =
        weights[0] * rows[0][x] + weights[1] * rows[1][x] + weights[2] * rows[2][x] + weights[3] * rows[3][x];
    // Two Q10 weights make Q20, hence the shift by 20 with half a unit added. The outer weights
    // are negative, so sums can leave 0..255 and have to be saturated.
    out[x] = SaturateCast<uint8_t>((sum + (1 << 19)) >> 20);
  }
}

// The cubic weights at distance one half, in sixteenths. The sum lies in -502..4598 and fits 16
// bits; 0, 255, 255, 0 gives 4598 >> 4 = 287, stored as 255.
uint8_t Between(int before, int left, int right, int after) {
  return SaturateCast<uint8_t>(static_cast<int16_t>(9 * (left + right) - before - after + 8) >> 4);
}

ZEPH_VECTORISED void DoubleAcross(const uint8_t* __restrict src, int width, uint8_t* __restrict out) {
  for (int x = 1; x < width - 2; ++x) {
    out[2 * x] = src[x];
    out[2 * x + 1] = Between(src[x - 1], src[x], src[x + 1], src[x + 2]);
  }
  const auto at = [&](int x) { return src[Border_Replicate(x, width)]; };
  // The columns the main loop leaves out, as one of their neighbours lies outside the row. A width
  // of at least 5 keeps the three apart.
  for (const int x : {0, width - 2, width - 1}) {
    out[2 * x] = src[x];
    out[2 * x + 1] = Between(at(x - 1), at(x), at(x + 1), at(x + 2));
  }
}

ZEPH_VECTORISED void DoubleDown(std::array<const uint8_t*, 4> rows, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) out[x] = Between(rows[0][x], rows[1][x], rows[2][x], rows[3][x]);
}

void DoubleRows(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t* rowBuffers, RowRange rows) {
  RowRing ring(rowBuffers, dst.width, src.height);
  for (int y = rows.begin; y < rows.end; ++y) {
    // Row 7 lies between source rows 3 and 4 and is made from rows 2 to 5; row 6 is source row 3
    // itself, which is wide[1].
    const auto wide = ring.around(y / 2, [&](int row, uint8_t* out) { DoubleAcross(src.row(row), src.width, out); });
    if (y % 2 == 0) {
      std::copy_n(wide[1], dst.width, dst.row(y));
    } else {
      DoubleDown(wide, dst.row(y), dst.width);
    }
  }
}

/// Runs work(rowBuffers, rows) on each band, once the buffers of all bands are there.
template <typename T, typename Work>
Result RunWithRowBuffers(MemMgr* memory, TaskPool* pool, Size dst, const Work& work) {
  const int bands = pool ? kMaxBands : 1;
  Plane<T> buffers;
  // One allocation serves all bands before any starts, so running out of memory leaves the
  // destination untouched.
  RETURN_IF_FAILED(buffers.allocate({dst.width, 4 * bands}, memory));
  return RunTasks(pool, bands, [&](int band) { work(buffers.row(4 * band), BandRows(dst.height, bands, band)); });
}

bool IsLargeEnough(Size size) { return std::min(size.width, size.height) >= kMinSide; }

}  // namespace

// Position 3 of 300 to 400 is 2.25: index 2, phase 256, samples 1 to 4 with weights -71, 888, 232,
// -23.
CubicTaps ImgResize_MapCubic(int position, int srcSize, int dstSize) {
  const float source = static_cast<float>(position) * (static_cast<float>(srcSize) / static_cast<float>(dstSize));
  const int index = SaturateCast<int>(source);
  const int phase = SaturateCast<int>((source - static_cast<float>(index)) * kPhases + 0.5f);
  // The right-hand neighbours lie at 1 - t and 2 - t, which is the mirrored phase. At phase 1024
  // the left weights are 0 and sample index + 1 gets the full 1024.
  const PhaseWeights left = kWeights[phase], right = kWeights[kPhases - phase];
  return {index, {left.outer, left.inner, right.inner, right.outer}};
}

void ImgResize_BicubicRows(ConstView<uint8_t> src, View<uint8_t> dst, std::span<const CubicTaps> columns,
                           int32_t* rowBuffers, RowRange rows) {
  RowRing ring(rowBuffers, dst.width, src.height);
  const auto filter = [&](int row, int32_t* out) { FilterAcross(src.row(row), src.width, columns, out); };
  for (int y = rows.begin; y < rows.end; ++y) {
    const CubicTaps taps = ImgResize_MapCubic(y, src.height, dst.height);
    FilterDown(ring.around(taps.index, filter), taps.weights, dst.row(y), dst.width);
  }
}

Result Resize_U8PlaneGeneral(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, TaskPool* pool) {
  // This precedes the size check, so small planes can still be copied.
  if (SameSize(src, dst)) {
    View_Copy(src, dst);
    return POK;
  }
  if (!IsLargeEnough(src.size()) || !IsLargeEnough(dst.size())) return PERR_INVALID_ARG;
  Buffer<CubicTaps> columns;
  RETURN_IF_FAILED(columns.allocate(dst.width, memory));
  // The column taps are the same for each row, so they are computed once and shared by the bands,
  // which just read them.
  for (int x = 0; x < dst.width; ++x) columns[x] = ImgResize_MapCubic(x, src.width, dst.width);
  return RunWithRowBuffers<int32_t>(memory, pool, dst.size(), [&](int32_t* rowBuffers, RowRange rows) {
    ImgResize_BicubicRows(src, dst, columns.span(), rowBuffers, rows);
  });
}

Result Resize_U8Plane(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, TaskPool* pool) {
  // The products are 64-bit so that doubling a large side cannot overflow. A doubled source that
  // is too small goes to the general path, which refuses it.
  const bool doubles = dst.width == int64_t{2} * src.width && dst.height == int64_t{2} * src.height;
  if (!doubles || !IsLargeEnough(src.size())) return Resize_U8PlaneGeneral(memory, src, dst, pool);
  return RunWithRowBuffers<uint8_t>(
      memory, pool, dst.size(), [&](uint8_t* rowBuffers, RowRange rows) { DoubleRows(src, dst, rowBuffers, rows); });
}

}  // namespace zeph
