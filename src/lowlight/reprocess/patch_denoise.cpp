/*
 * Smooths a plane by averaging each sample with its eight neighbours, weighted by a table lookup
 * on how much their surroundings differ. The inside is handled in rows of blocks: WeighBlocks
 * finds one set of weights for each block, and FilterBlockRow applies it to the block's four rows.
 * Samples along the edges that no block covers get weights of their own in FilterLoneSamples. Both
 * paths read only the source and divide by the weight total through a table of reciprocals, so
 * bands can run in parallel.
 */
#include "lowlight/reprocess/patch_denoise.h"

#include <cmath>

#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/denoise/reciprocals.h"

namespace zeph {
namespace {

constexpr int kBlockSide = 4;
constexpr uint32_t kCentreWeight = 256;
// Keeps the sums in range: four rows add up to at most 4 * 49 = 196, which fits a byte, and the
// four columns of a block to 784, inside the 800 entries of the weight table.
constexpr uint8_t kDifferenceCap = 49;
constexpr int kLoneSampleScale = 9;  // a single sample's difference stands for this many of a patch
// Limits the size of the buffers on the stack. It is a multiple of the block side, so a run never
// cuts a block.
constexpr int kRunLength = 64 * kBlockSide;

constexpr int kNeighbourCount = 8;
constexpr std::array<Point, kNeighbourCount> kNeighbours{
    {{-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {0, 1}, {1, 1}}};

uint8_t CappedDifference(uint8_t a, uint8_t b) {
  const auto difference = static_cast<uint8_t>((a > b ? a : b) - (a > b ? b : a));
  return difference < kDifferenceCap ? difference : kDifferenceCap;
}

// Divides by multiplying with a fixed-point reciprocal; the added half makes it round to nearest.
uint8_t Normalise(uint32_t sum, uint32_t reciprocal) {
  return static_cast<uint8_t>((sum * reciprocal + (1u << (kWeightReciprocalBits - 1))) >> kWeightReciprocalBits);
}

void FilterLoneSamples(ConstView<uint8_t> src, View<uint8_t> dst, int y, RowRange columns,
                       const PatchWeightTable& table) {
  for (int x = columns.begin; x < columns.end; ++x) {
    const uint8_t centre = src.at(x, y);
    uint32_t sum = kCentreWeight * centre, total = kCentreWeight;
    for (const Point step : kNeighbours) {
      if (!src.contains(x + step.x, y + step.y)) continue;
      const uint8_t neighbour = src.at(x + step.x, y + step.y);
      // Equal samples read entry 0, which is 256, and so weigh 128, half as much as the centre. A
      // difference of 3 reads entry 27, and the largest index is 9 * 49 = 441.
      const uint32_t weight = table[kLoneSampleScale * CappedDifference(centre, neighbour)] / 2;
      sum += weight * neighbour;
      total += weight;
    }
    dst.at(x, y) = Normalise(sum, kWeightReciprocals[total]);
  }
}

/// The weights of a run of blocks, repeated for each of their columns.
struct RunWeights {
  uint8_t neighbours[kNeighbourCount][kRunLength];
  uint32_t reciprocals[kRunLength];
};

/// `corner` is the first sample of the run.
ZEPH_VECTORISED void WeighBlocks(const uint8_t* corner, ptrdiff_t pitch, int width, const PatchWeightTable& table,
                                 RunWeights& weights) {
  uint8_t differences[kNeighbourCount][kRunLength];
  for (int neighbour = 0; neighbour < kNeighbourCount; ++neighbour) {
    // Reads one sample beyond the run on each side. That stays inside the plane because blocks
    // keep at least one sample away from every edge.
    const uint8_t* shifted = corner + kNeighbours[neighbour].y * pitch + kNeighbours[neighbour].x;
    for (int x = 0; x < width; ++x) {
      uint8_t sum = 0;
      for (int y = 0; y < kBlockSide; ++y) sum += CappedDifference(corner[y * pitch + x], shifted[y * pitch + x]);
      differences[neighbour][x] = sum;
    }
  }
  for (int x = 0; x < width; x += kBlockSide) {
    uint32_t total = kCentreWeight;
    for (int neighbour = 0; neighbour < kNeighbourCount; ++neighbour) {
      const uint8_t* columns = &differences[neighbour][x];
      const auto weight = static_cast<uint8_t>(table[columns[0] + columns[1] + columns[2] + columns[3]] / 2);
      std::fill_n(&weights.neighbours[neighbour][x], kBlockSide, weight);
      total += weight;
    }
    // The total lies between 256 and 256 + 8 * 128 = 1280, so the reciprocals have to reach that
    // far.
    std::fill_n(&weights.reciprocals[x], kBlockSide, kWeightReciprocals[total]);
  }
}

ZEPH_VECTORISED void FilterBlockRow(const uint8_t* in, ptrdiff_t pitch, uint8_t* __restrict out, int width,
                                    const RunWeights& weights) {
  for (int x = 0; x < width; ++x) {
    uint32_t sum = kCentreWeight * in[x];
#pragma GCC unroll 8
    for (int neighbour = 0; neighbour < kNeighbourCount; ++neighbour) {
      const Point step = kNeighbours[neighbour];
      // The product is at most 128 * 255 = 32640, so the cast to 16 bits loses nothing.
      sum += static_cast<uint16_t>(weights.neighbours[neighbour][x] * in[step.y * pitch + step.x + x]);
    }
    out[x] = Normalise(sum, weights.reciprocals[x]);
  }
}

/// Where the blocks along a side end.
int BlocksEnd(int length) { return 1 + std::max(length - 2, 0) / kBlockSide * kBlockSide; }

void FilterRowOfBlocks(ConstView<uint8_t> src, View<uint8_t> dst, int top, const PatchWeightTable& table) {
  // A width of 11 gives 9: two blocks cover columns 1 to 8, while columns 0, 9 and 10 are filtered
  // singly. The distance from 1 to `end` is a multiple of 4, so the last run also holds whole
  // blocks.
  const int end = BlocksEnd(src.width);
  RunWeights weights;
  for (int x = 1; x < end; x += kRunLength) {
    const int width = std::min(kRunLength, end - x);
    WeighBlocks(&src.at(x, top), src.pitch, width, table, weights);
    for (int y = top; y < top + kBlockSide; ++y)
      FilterBlockRow(&src.at(x, y), src.pitch, &dst.at(x, y), width, weights);
  }
  for (int y = top; y < top + kBlockSide; ++y) {
    FilterLoneSamples(src, dst, y, {0, 1}, table);
    FilterLoneSamples(src, dst, y, {end, src.width}, table);
  }
}

}  // namespace

PatchWeightTable LowLight_BuildPatchWeights(float sigma) {
  constexpr int kBlockSamples = kBlockSide * kBlockSide;
  // With a sigma of 1 this is 512. A sum of 16 then gives exp(-0.5), an entry of 155 and, once
  // halved, a weight of 77.
  const float spread = std::trunc(2 * sigma * kBlockSamples * kBlockSamples);
  PatchWeightTable table{kCentreWeight};
  for (int sum = 1; sum < std::ssize(table); ++sum) {
    table[sum] = SaturateCast<uint8_t>(std::exp(static_cast<float>(-sum * sum) / spread) * 255 + 0.5f);
  }
  return table;
}

void LowLight_PatchDenoise(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const PatchWeightTable& table) {
  if (src.empty()) return;
  const int end = BlocksEnd(src.height);
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      if (y == 0 || y >= end) {
        FilterLoneSamples(src, dst, y, {0, src.width}, table);
      } else if (y % kBlockSide == 1) {
        // This may write up to three rows past the end of the band. The band that owns those rows
        // passes over them, since only a row with remainder 1 starts a block, so no row is written
        // twice.
        FilterRowOfBlocks(src, dst, y, table);  // whole, by the band in which it starts
      }
    }
  });
}

}  // namespace zeph
