/*
 * Fills moving areas with similar blocks from the reference's own neighbourhood. Each candidate
 * displacement is rated by summed absolute differences, the sums become weights through the
 * level's table, and the displaced blocks are added to the weighted sums of the run. The two-plane
 * variant gathers its candidates apart and scales them to a budget for each block, while the
 * planar one adds the four nearest directly. Displaced views reach outside the run, so the images
 * need pixels around it.
 */
#include "lowlight/fusion/merge/spatial_fill.h"

#include "base/vectorised.h"
#include "base/words.h"

namespace zeph {
namespace {

// Two consecutive luma candidates share a chroma displacement, which counts bytes and rows of its plane.
constexpr Point kNvLuma[] = {{-2, -2}, {-1, -2}, {2, -2}, {2, -1}, {-2, 2}, {-2, -1}, {2, 2}, {-1, 2}};
// Four bytes are two chroma pairs, so a step spans 4 luma pixels each way, as far as a doubled
// luma step of 2.
constexpr Point kNvChroma[] = {{-4, -2}, {4, -2}, {-4, 2}, {4, 2}};
constexpr Point kPlanarLuma[] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {-2, 0}, {-2, -1},
                                 {2, 0},   {2, 1},   {-2, 2}, {-2, 1}, {0, 2},  {-1, 2}, {2, 2},  {1, 2}};
constexpr Point kPlanarChroma[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int kPlanarCandidates = std::size(kPlanarLuma);
constexpr uint32_t kPlanarPicks = 4;
constexpr uint32_t kPlanarMinWeight = 16;

// Sixteen differences of at most 30 limit luma to 480, or 750 as a window sum, so a few extreme
// pixels cannot dominate the comparison.
constexpr uint8_t kLumaDifferenceCap = 30;
constexpr uint32_t kMaxWindowSum = 2500;
constexpr int kShareBits = 10;

// Only the data pointer moves while the size stays, so the view covers pixels beyond the plane's
// bounds, and those must exist.
View<uint8_t> Displaced(View<uint8_t> plane, Point by) {
  plane.data = plane.row(by.y) + by.x;
  return plane;
}

MergeImage Displaced(const MergeImage& run, Point luma, Point chroma) {
  MergeImage moved = run;
  for (int plane = 0; plane < run.planeCount(); ++plane) {
    moved.planes[plane] = Displaced(run.planes[plane], plane == 0 ? luma : chroma);
  }
  return moved;
}

/// Adds each block's sum of absolute differences against the block at a displacement. A Word is a row of a block.
template <typename Word, int kRows, uint8_t kCap = 255>
ZEPH_VECTORISED void AddDistances(View<uint8_t> plane, Point by, int blocks, uint32_t* __restrict distances) {
  const View<uint8_t> other = Displaced(plane, by);
  // Sized for a full run, so the plane must not be wider than kMergeRunBlocks blocks.
  uint8_t differences[kRows][kMergeRunBlocks * sizeof(Word)];
  for (int y = 0; y < kRows; ++y) {
    const uint8_t *a = plane.row(y), *b = other.row(y);
    for (int x = 0; x < plane.width; ++x) {
      const uint8_t difference = std::max(a[x], b[x]) - std::min(a[x], b[x]);
      differences[y][x] = std::min(difference, kCap);
    }
  }
  for (int block = 0; block < blocks; ++block) {
    uint32_t halves = 0;
    for (int y = 0; y < kRows; ++y) {
      // Adds four bytes at once in two 16-bit halves: bytes 1, 2, 3 and 4 give 3 and 7, then 10.
      // Four rows bring a half to at most 2040, so nothing carries into the other.
      const uint32_t word = Word_Load<Word>(differences[y] + block * sizeof(Word));
      halves += (word & 0x00FF00FF) + (word >> 8 & 0x00FF00FF);
    }
    distances[block] += (halves & 0xFFFF) + (halves >> 16);
  }
}

// The weight tables expect the sum of 25 differences, those of chroma doubled.
uint32_t LumaWindowSum(uint32_t distanceOf16) { return distanceOf16 * 25 >> 4; }
// Eight differences that add up to 80 become 500, while 16 of luma that add up to 160 become 250.
uint32_t ChromaWindowSum(uint32_t distanceOf8) { return distanceOf8 * 50 >> 3; }

// The worse of the two sums decides, so that a match in luma does not hide a different colour. The
// limit bounds the position looked up in the table.
uint32_t WeightOf(const MergeLevelWeights& table, uint32_t lumaSum, uint32_t chromaSum) {
  return table.weight(std::min(std::max(lumaSum, chromaSum), kMaxWindowSum));
}

/// Adds `found` to `sums`, scaled down for the blocks whose budget it exceeds.
ZEPH_VECTORISED void AddWithinBudget(MergeSums& __restrict sums, const MergeSums& __restrict found,
                                     const MergeLanes& budget) {
  const auto scaled = [](uint32_t value, uint32_t share) {
    return (value * share + (1 << (kShareBits - 1))) >> kShareBits;
  };
  const int blocks = sums.blocks;
  MergeLanes shares, limits;
  for (int block = 0; block < blocks; ++block) {
    // A share of 1024 means all of it. A budget of 30 against a found weight of 40 gives 768,
    // which scales the weight to 30 and a sample sum of 8000 to 6000.
    shares[block] = std::min((budget[block] << kShareBits) / found.weight[block], 1u << kShareBits);
    const uint32_t weight = scaled(found.weight[block], shares[block]);
    sums.weight[block] += weight;
    // Weight and samples are rounded separately, so the samples are held to 255 times the new
    // weight; otherwise their mean could exceed a byte.
    limits[block] = 255 * weight;
  }
  for (int sample = 0; sample < found.sampleCount; ++sample) {
    for (int block = 0; block < blocks; ++block) {
      const uint32_t value = scaled(found.samples[sample][block], shares[block]), limit = limits[block];
      sums.samples[sample][block] += std::min(value, limit);
    }
  }
}

/// For each block, how many candidates are nearer than `candidate`. Of equal ones the earlier is the nearer.
ZEPH_VECTORISED MergeLanes Ranks(const MergeLanes (&distances)[kPlanarCandidates], int candidate) {
  MergeLanes ranks{};
  for (int other = 0; other < kPlanarCandidates; ++other) {
    // The tie turns "less" into "less or equal" for earlier candidates, so the ranks within a
    // block are all different: two equal distances in front get 0 and 1.
    const uint32_t tie = other < candidate;
    for (int block = 0; block < kMergeRunBlocks; ++block) {
      ranks[block] += distances[other][block] < distances[candidate][block] + tie;
    }
  }
  return ranks;
}

}  // namespace

bool Fusion_SelectMovingBlocks(MergeLanes& lost, int blocks, const uint8_t* maskRow) {
  bool any = false;
  for (int first = 0; first < blocks; first += 2) {
    // With an odd count the last block is paired with itself.
    const int second = std::min(first + 1, blocks - 1);
    const bool moving = std::max(lost[first], lost[second]) >= kMergeMovingWeight;
    // Either block can mark the pair as moving, and the mask is read only at the pair's first
    // pixel.
    if (moving && (!maskRow || maskRow[4 * first] != 255)) {
      any = true;
    } else {
      // A zero, handed on as a budget, makes AddWithinBudget add nothing to the block.
      lost[first] = lost[second] = 0;
    }
  }
  return any;
}

void Fusion_SpatialAddNV(MergeSums& sums, const MergeImage& reference, const MergeImage& means,
                         const MergeLanes& budget, const MergeLevelWeights& table) {
  // Gathered apart from the sums, because the share of the budget depends on the total weight of
  // all candidates.
  MergeSums found(sums.blocks, sums.planeCount);
  MergeLanes chroma{}, weights;
  for (size_t candidate = 0; candidate < std::size(kNvLuma); ++candidate) {
    const Point lumaStep = kNvLuma[candidate], chromaStep = kNvChroma[candidate / 2];
    MergeLanes luma{};
    AddDistances<uint32_t, 4, kLumaDifferenceCap>(means.luma(), lumaStep, sums.blocks, luma.data());
    // The chroma distances are kept for the odd candidate that follows, which has the same chroma
    // step.
    if (candidate % 2 == 0) {
      chroma = {};
      AddDistances<uint32_t, 2>(means.planes[1], chromaStep, sums.blocks, chroma.data());
    }
    for (int block = 0; block < sums.blocks; ++block) {
      weights[block] = WeightOf(table, LumaWindowSum(luma[block]), ChromaWindowSum(chroma[block]));
    }
    // On purpose, luma is taken from twice as far away as it was compared.
    MergeSums_Add(found, Displaced(reference, {2 * lumaStep.x, 2 * lumaStep.y}, chromaStep), weights.data());
  }
  AddWithinBudget(sums, found, budget);
}

void Fusion_SpatialAddPlanar(MergeSums& sums, const MergeImage& reference, int frameCount,
                             const MergeLevelWeights& table) {
  // All distances are needed before the first block is added, since Ranks compares each candidate
  // with the other 15.
  MergeLanes luma[kPlanarCandidates] = {}, chroma[kPlanarCandidates / 2] = {};
  for (int candidate = 0; candidate < kPlanarCandidates; ++candidate) {
    AddDistances<uint32_t, 4, kLumaDifferenceCap>(reference.luma(), kPlanarLuma[candidate], sums.blocks,
                                                  luma[candidate].data());
  }
  for (int step = 0; step < kPlanarCandidates / 2; ++step) {
    for (int plane : {1, 2}) {
      // Both planes add to the same sums, with four differences each, which makes up the eight
      // that ChromaWindowSum expects.
      AddDistances<uint16_t, 2>(reference.planes[plane], kPlanarChroma[step], sums.blocks, chroma[step].data());
    }
  }
  // No budget applies here, only this shift: a pick adds at least 16 >> 1 = 8 with three or more
  // frames, and 16 >> 2 = 4 with fewer.
  const int damping = frameCount >= 3 ? 1 : 2;
  for (int candidate = 0; candidate < kPlanarCandidates; ++candidate) {
    const MergeLanes ranks = Ranks(luma, candidate);
    MergeLanes weights;
    for (int block = 0; block < sums.blocks; ++block) {
      // Luma counts half as much again as in the two-plane variant: a distance of 160 gives 250
      // and then 375.
      const uint32_t weight = WeightOf(table, LumaWindowSum(luma[candidate][block]) * 3 >> 1,
                                       ChromaWindowSum(chroma[candidate / 2][block]));
      // As ranks do not repeat within a block, exactly four candidates keep a weight; the rank
      // looks at luma alone.
      weights[block] = (ranks[block] < kPlanarPicks) * (std::max(weight, kPlanarMinWeight) >> damping);
    }
    MergeSums_Add(sums, Displaced(reference, kPlanarLuma[candidate], kPlanarChroma[candidate / 2]), weights.data());
  }
}

}  // namespace zeph
