// Running sums down the columns give each vertical segment by one subtraction, and running sums of those along the row
// give each window by another. The frame is worked in strips of columns, each with a ring of the last column sums, so
// that no 16-bit volume has to pass through memory.
#include "stereo/support/cross_cost.h"

#include <atomic>
#include <bit>

#include "base/vectorised.h"

namespace zeph {
namespace {

// 32 costs are handled as 8 words. Masks and shifts spread them first over 16-bit and then over 32-bit fields, which
// spares every shuffle. Running sums overflow their fields, but the overflow cancels in a difference.
using Words = uint32_t __attribute__((vector_size(kVolumeLaneMultiple), may_alias));
using Integers = int32_t __attribute__((vector_size(kVolumeLaneMultiple)));
using Floats = float __attribute__((vector_size(kVolumeLaneMultiple)));
static_assert(std::endian::native == std::endian::little);

/// Bytes 0 and 2 of each word, then bytes 1 and 3.
struct ColumnSums {
  Words even, odd;
};

/// One vector for each byte of a word.
struct RowSums {
  Words byte[4];
};

constexpr int kStripColumns = 128;
constexpr int kStripReach = kStripColumns + 2 * kMaxArmLength;
constexpr int kRingRows = 2 * kMaxArmLength + 2;
constexpr int kStripTasks = 4;

struct StripScratch {
  Buffer<ColumnSums> ring;
  Buffer<RowSums> rowSums;                  // of the segments left of each column
  std::array<int, kStripReach + 1> counts;  // of their pixels
};

/// The rows of the ring from the one above the highest that an arm can reach; index kMaxArmLength + 1 is the own row.
using RingRows = std::array<const ColumnSums*, kRingRows>;

template <int kBlocks>
void AddCostRow(const Words* __restrict costs, const ColumnSums* __restrict above, ColumnSums* __restrict sums,
                int pixels, ptrdiff_t bytesToNextRow) {
  for (int i = 0; i < pixels * kBlocks; ++i) {
    StereoVolume_Prefetch<1>(reinterpret_cast<const uint8_t*>(costs + i), bytesToNextRow);
    sums[i].even = above[i].even + (costs[i] & 0x00FF00FF);
    sums[i].odd = above[i].odd + (costs[i] >> 8 & 0x00FF00FF);
  }
}

/// Columns count from the start of the ring.
template <int kBlocks>
void SumSegments(const RingRows& ring, const uint8_t* up, const uint8_t* down, RowRange columns,
                 RowSums* __restrict rowSums, int* __restrict counts) {
  std::fill_n(rowSums + columns.begin * kBlocks, kBlocks, RowSums{});
  counts[columns.begin] = 0;
  for (int x = columns.begin; x < columns.end; ++x) {
    const ColumnSums* top = ring[kMaxArmLength - up[x]] + x * kBlocks;
    const ColumnSums* bottom = ring[kMaxArmLength + 1 + down[x]] + x * kBlocks;
    counts[x + 1] = counts[x] + up[x] + down[x] + 1;
    for (int block = 0; block < kBlocks; ++block) {
      const Words even = bottom[block].even - top[block].even, odd = bottom[block].odd - top[block].odd;
      const RowSums& before = rowSums[x * kBlocks + block];
      RowSums& after = rowSums[(x + 1) * kBlocks + block];
      after.byte[0] = before.byte[0] + (even & 0xFFFF);
      after.byte[1] = before.byte[1] + (odd & 0xFFFF);
      after.byte[2] = before.byte[2] + (even >> 16);
      after.byte[3] = before.byte[3] + (odd >> 16);
    }
  }
}

template <int kBlocks>
void WriteMeans(const RowSums* __restrict first, const RowSums* __restrict end, int count, Words* __restrict means) {
  // Deliberately not a division, which would be one more at some exact multiples and so change the maps.
  const float reciprocal = 1.0f / static_cast<float>(count);
  const auto half = static_cast<uint32_t>(count / 2);
  for (int block = 0; block < kBlocks; ++block) {
    Words packed{};
    for (int byte = 0; byte < 4; ++byte) {
      const auto sums = reinterpret_cast<Integers>(end[block].byte[byte] - first[block].byte[byte] + half);
      const Floats mean = __builtin_convertvector(sums, Floats) * reciprocal;
      packed |= reinterpret_cast<Words>(__builtin_convertvector(mean, Integers)) << 8 * byte;
    }
    means[block] = packed;
  }
}

void WriteExactMeans(const RowSums* first, const RowSums* end, int count, RowRange indices, uint8_t* means) {
  for (int i = indices.begin; i < indices.end; ++i) {
    const int block = i / kVolumeLaneMultiple, word = i % kVolumeLaneMultiple / 4, byte = i % 4;
    const uint32_t sum = end[block].byte[byte][word] - first[block].byte[byte][word];
    means[i] = static_cast<uint8_t>((sum + count / 2) / count);
  }
}

/// The columns that the windows of some pixels of a row cover.
RowRange CoveredColumns(const uint8_t* left, const uint8_t* right, PixelSpan span) {
  RowRange covered{span.first, span.end};
  for (int x = span.first; x < span.end; ++x) {
    covered.begin = std::min(covered.begin, x - left[x]);
    covered.end = std::max(covered.end, x + right[x] + 1);
  }
  return covered;
}

template <int kBlocks>
class StripAverager {
 public:
  StripAverager(const CostVolume& in, const SupportArms& arms, RowRange strip, StripScratch& scratch, CostVolume& out)
      : in_(in),
        arms_(arms),
        strip_(strip),
        reach_{std::max(strip.begin - kMaxArmLength, 0), strip.end + kMaxArmLength},
        scratch_(scratch),
        out_(out) {}

  /// A column's sums start from whatever the ring holds above its first pixel: only differences are read.
  void enterRow(int y) const {
    const PixelSpan span = in_.region().row(y, reach_);
    if (span.empty()) return;
    const int offset = (span.first - reach_.begin) * kBlocks;
    AddCostRow<kBlocks>(reinterpret_cast<const Words*>(in_.pixel(span.first, y)), ringRow(y - 1) + offset,
                        ringRow(y) + offset, span.size(), in_.distanceDown(y, 1));
  }

  /// Needs the rows up to y + kMaxArmLength entered, and none beyond.
  void averageRow(int y) const {
    const PixelSpan span = in_.region().row(y, strip_);
    if (span.empty()) return;
    const uint8_t *left = arms_.left.row(y), *right = arms_.right.row(y);
    const RowRange covered = CoveredColumns(left, right, span);
    RingRows ring;
    for (int i = 0; i < kRingRows; ++i) ring[i] = ringRow(y - kMaxArmLength - 1 + i);
    const int origin = reach_.begin;
    RowSums* const rowSums = scratch_.rowSums.data();
    int* const counts = scratch_.counts.data();
    SumSegments<kBlocks>(ring, arms_.up.row(y) + origin, arms_.down.row(y) + origin,
                         {covered.begin - origin, covered.end - origin}, rowSums, counts);

    const RowRange exactIndices{in_.count() / 8 * 8, in_.count()};
    uint8_t* means = out_.pixel(span.first, y);
    const ptrdiff_t toNextRow = out_.distanceDown(y, 1);
    for (int x = span.first; x < span.end; ++x, means += kLanes) {
      StereoVolume_Prefetch<kLanes>(means, toNextRow);
      const int first = x - origin - left[x], end = x - origin + right[x] + 1;
      const int count = counts[end] - counts[first];
      WriteMeans<kBlocks>(rowSums + first * kBlocks, rowSums + end * kBlocks, count, reinterpret_cast<Words*>(means));
      WriteExactMeans(rowSums + first * kBlocks, rowSums + end * kBlocks, count, exactIndices, means);
    }
  }

 private:
  static constexpr int kLanes = kBlocks * kVolumeLaneMultiple;

  ColumnSums* ringRow(int y) const { return &scratch_.ring[(y + kRingRows) % kRingRows * kStripReach * kBlocks]; }

  const CostVolume& in_;
  const SupportArms& arms_;
  RowRange strip_;
  RowRange reach_;  // the columns that its windows can cover
  StripScratch& scratch_;
  CostVolume& out_;
};

template <int kBlocks>
ZEPH_VECTORISED void AverageStrip(const StripAverager<kBlocks> averager, int height) {
  for (int y = -kMaxArmLength; y < height; ++y) {
    if (y + kMaxArmLength < height) averager.enterRow(y + kMaxArmLength);
    if (y >= 0) averager.averageRow(y);
  }
}

template <int kBlocks>
Result AverageVolume(TaskPool* pool, MemMgr* memory, const CostVolume& in, const SupportArms& arms, CostVolume& out) {
  const Size size = in.region().size;
  const int strips = DivideRoundingUp(size.width, kStripColumns);
  std::atomic<int> nextStrip = 0;
  return RunTasks(pool, pool ? std::min(strips, kStripTasks) : 1, [&](int) -> Result {
    StripScratch scratch;
    RETURN_IF_FAILED(scratch.ring.allocateZeroed(kRingRows * kStripReach * kBlocks, memory));
    RETURN_IF_FAILED(scratch.rowSums.allocate((kStripReach + 1) * kBlocks, memory));
    for (int strip = nextStrip++; strip < strips; strip = nextStrip++) {
      const RowRange columns{size.width * strip / strips, size.width * (strip + 1) / strips};
      AverageStrip(StripAverager<kBlocks>(in, arms, columns, scratch, out), size.height);
    }
    return POK;
  });
}

}  // namespace

Result Stereo_AggregateCrossCost(TaskPool* pool, MemMgr* memory, const CostVolume& in, const SupportArms& arms,
                                 CostVolume& out) {
  if (&in == &out) {
    CostVolume means;
    RETURN_IF_FAILED(Stereo_AggregateCrossCost(pool, memory, in, arms, means));
    out = std::move(means);
    return POK;
  }
  RETURN_IF_FAILED(out.allocateLike(in));
  return StereoVolume_WithLanes(in.lanes(), [&](auto lanes) {
    return AverageVolume<lanes() / kVolumeLaneMultiple>(pool, memory, in, arms, out);
  });
}

Result Stereo_ColumnPrefixCost(TaskPool* pool, const CostVolume& costs, StereoVolume<uint16_t>& sums) {
  RETURN_IF_FAILED(sums.allocateLike(costs));
  const StereoRegion& region = costs.region();
  return RunBands(pool, region.size.width, [&](RowRange columns) {
    for (int y = 0; y < region.size.height; ++y) {
      const PixelSpan span = region.row(y, columns);
      if (span.empty()) continue;
      std::copy_n(costs.pixel(span.first, y), span.size() * costs.lanes(), sums.pixel(span.first, y));
      const PixelSpan shared = y > 0 ? region.row(y - 1, {span.first, span.end}) : PixelSpan{};
      if (shared.empty()) continue;
      uint16_t* row = sums.pixel(shared.first, y);
      std::transform(row, row + shared.size() * costs.lanes(), sums.pixel(shared.first, y - 1), row, std::plus());
    }
  });
}

}  // namespace zeph
