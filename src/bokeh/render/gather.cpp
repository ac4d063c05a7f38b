// A row is rendered in blocks. Neighbouring pixels nearly always want the same one or two kernels, so each kernel that
// any pixel of a block wants is summed for the whole block in vectors, and each pixel takes its share of that mean.
#include "bokeh/render/gather.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kLanes = kVozirevGatherLanes;
constexpr int kFractionBits = 14;
// A fraction of kWhole would mean the next kernel alone. A blend of bytes stays below 255 * 16384
// plus rounding, which fits easily in 32 bits.
constexpr int kWhole = 1 << kFractionBits;
constexpr int kGroupColumns = 4;  ///< the level columns behind one block flag

/// The sharp source counts as the kernel before the first.
constexpr int kSource = -1;

/// Between `kernel` and the next one.
struct Choice {
  // From kSource to the last kernel of the set, so `kernel + 1` exists whenever the fraction is
  // not 0.
  int16_t kernel;
  uint16_t fraction;
};

// What the bands share read-only while they render. Views of chroma count bytes, not pixels, so
// their width is twice the number of pixels. The kernel set is held by reference and must outlive
// the job.
struct Job {
  const VozirevKernelSet& set;
  GatherLevels map;
  std::array<Choice, 256> choices;
  ConstView<uint8_t> blendMask;  ///< empty: no restriction
  ConstView<uint8_t> src;
  View<uint8_t> dst;
};

template <int Count>
using Lanes = std::array<int32_t, Count>;

struct BlockPlan {
  Lanes<kLanes> kernel;
  Lanes<kLanes> fraction;
};

std::array<Choice, 256> ListChoices(const VozirevKernelSet& set, const KernelIndexTable& index,
                                    const KernelFractionTable& fraction = {}) {
  std::array<Choice, 256> choices;
  for (size_t level = 0; level < choices.size(); ++level) {
    // The last kernel has no successor. Dropping its fraction keeps RenderBlock from asking for
    // kernel `set.count()`, which does not exist.
    const bool hasNext = index[level] >= kSource && index[level] < set.count() - 1;
    choices[level] = {static_cast<int16_t>(Clamp<int>(index[level], kSource, set.count() - 1)),
                      hasNext ? fraction[level] : uint16_t{0}};
  }
  return choices;
}

/// Chooses for the `count` pixels from (x, y) on; the remaining lanes repeat the last. A pixel of a plane with two
/// channels covers two level columns and rows.
template <int Channels>
BlockPlan PlanBlock(const Job& job, int x, int y, int count) {
  // Luma groups hold 4 pixels and chroma groups 2, and both cover four level columns. A step is
  // two groups, so it matches two neighbouring block flags.
  constexpr int kGroup = kGroupColumns / Channels, kStep = 2 * kGroup;
  const uint8_t* levels = &job.map.levels.at(Channels * x, Channels * y);
  const uint8_t* mask = job.blendMask.empty() ? nullptr : &job.blendMask.at(x, y);
  const auto isFlat = [&](int step) {
    // A step that runs past the last pixel goes the per-pixel way, which clamps its reads to the
    // row.
    if (step + kStep > count) return false;
    // For chroma at x = 16 and step 4, the flag index is 20 / 2 = 10. Flags 10 and 11 cover level
    // columns 40 to 47, the same ones that chroma pixels 20 to 23 read.
    const uint8_t* flags = &job.map.blockFlags.at((x + step) / kGroup, Channels * y);
    return (flags[0] | flags[1]) == 0;
  };

  BlockPlan plan;
  for (int step = 0; step < kLanes; step += kStep) {
    if (isFlat(step)) {
      for (const int group : {step, step + kGroup}) {
        const Choice choice = job.choices[levels[Channels * group]];
        // The mask is sampled at the first and last pixel of the group, and either one is enough
        // to let the whole group interpolate.
        const bool blends = !mask || (choice.kernel != kSource && (mask[group] | mask[group + kGroup - 1]) != 0);
        std::fill_n(&plan.kernel[group], kGroup, choice.kernel);
        std::fill_n(&plan.fraction[group], kGroup, blends ? choice.fraction : 0);
      }
      continue;
    }
    for (int lane = step; lane < step + kStep; ++lane) {
      // Repeating the last pixel avoids reading past the row and asks for no kernel that the real
      // pixels do not need.
      const int pixel = std::min(lane, count - 1);
      const Choice choice = job.choices[levels[Channels * pixel]];
      plan.kernel[lane] = choice.kernel;
      plan.fraction[lane] = !mask || mask[pixel] != 0 ? choice.fraction : 0;
    }
  }
  return plan;
}

/// The kernel's sums for a block whose first pixel has the table entry `anchor`.
template <int Channels>
Lanes<Channels * kLanes> SumKernel(const DiscKernel& kernel, const uint32_t* anchor) {
  using Words = uint32_t __attribute__((vector_size(32)));
  constexpr int kWords = sizeof(Words) / sizeof(uint32_t), kVectors = Channels * kLanes / kWords;
  Words sums[kVectors] = {};
  const int32_t* end = kernel.pixelOffsets.data() + kernel.pixelOffsets.size();
  // Every four offsets are the corners of one rectangle of the disc, so the cost depends on the
  // number of rectangles, not on their area.
  for (const int32_t* corners = kernel.pixelOffsets.data(); corners != end; corners += 4) {
    for (int v = 0; v < kVectors; ++v) {
      const auto at = [&](int corner) {
        Words entries;
        // The anchor can have any alignment, so the entries are loaded by a copy rather than
        // through a vector pointer.
        std::memcpy(&entries, anchor + ptrdiff_t{Channels} * corners[corner] + v * kWords, sizeof entries);
        return entries;
      };
      // Unsigned words wrap, so table entries may overflow as long as the true sum fits: 3 -
      // 4294967290 gives 9. Corners 5, 9, 11 and 20 give (20 - 11) - (9 - 5) = 5.
      sums[v] += (at(3) - at(2)) - (at(1) - at(0));
    }
  }
  Lanes<Channels * kLanes> lanes;
  std::memcpy(lanes.data(), sums, sizeof sums);
  return lanes;
}

/// Vector units divide only in floating point; in double precision the truncated quotient is the exact one.
template <int Channels>
Lanes<Channels * kLanes> KernelMeans(const Job& job, int kernel, int x, int y) {
  const VozirevKernelSet& set = job.set;
  // The tables extend beyond the picture by this much, so pixel (x, y) has its entry at (x +
  // border, y + border).
  const int border = set.diameter / 2;
  const auto weights = SumKernel<1>(set.kernels[kernel], &set.sums.weights.at(x + border, y + border));
  auto means =
      SumKernel<Channels>(set.kernels[kernel], &set.sums.weightedValues.at(Channels * (x + border), y + border));
#pragma GCC unroll 1
  for (int lane = 0; lane < kLanes; ++lane) {
    // A block can lie where the kernel gathers no weight at all; 1 avoids a division by zero.
    const int32_t weight = std::max(weights[lane], 1);
    const uint32_t rounding = Channels == 2 ? weight >> 1 : 0;
    for (int i = Channels * lane; i < Channels * (lane + 1); ++i) {
      // For a sum of 1007 and a weight of 10, luma gives 100 and chroma (1007 + 5) / 10 = 101. The
      // addition is unsigned because signed overflow would be undefined.
      const auto sum = static_cast<int32_t>(static_cast<uint32_t>(means[i]) + rounding);
      means[i] = static_cast<int32_t>(static_cast<double>(sum) / weight) & 255;
    }
  }
  return means;
}

/// `src` and `dst` hold a whole block.
template <int Channels>
void RenderBlock(const Job& job, const BlockPlan& plan, int x, int y, const uint8_t* src, uint8_t* __restrict dst) {
  // The range of kernels that some lane may want. A lane with a fraction also needs the kernel
  // after its own.
  int first = INT32_MAX, last = kSource;
#pragma GCC unroll 1
  for (int lane = 0; lane < kLanes; ++lane) {
    first = std::min(first, plan.kernel[lane]);
    last = std::max(last, plan.kernel[lane] + (plan.fraction[lane] != 0));
  }

  Lanes<Channels * kLanes> blend{};
  for (int kernel = first; kernel <= last; ++kernel) {
    Lanes<kLanes> shares;
    int32_t wanted = 0;
#pragma GCC unroll 1
    for (int lane = 0; lane < kLanes; ++lane) {
      const int32_t distance = kernel - plan.kernel[lane], fraction = plan.fraction[lane];
      // A lane with kernel 2 and fraction 4096 takes 12288 parts of kernel 2 and 4096 of kernel 3.
      // The shares of a lane add up to kWhole, so equal means pass through unchanged.
      shares[lane] = (distance == 0 ? kWhole - fraction : 0) + (distance == 1 ? fraction : 0);
      wanted |= shares[lane];
    }
    // If lanes want kernels 2 and 6 without fractions, kernels 3 to 5 are skipped here before the
    // costly sums.
    if (wanted == 0) continue;

    Lanes<Channels * kLanes> means;
    if (kernel == kSource) {
      std::copy_n(src, means.size(), means.begin());
    } else {
      means = KernelMeans<Channels>(job, kernel, x, y);
    }
#pragma GCC unroll 1
    for (int lane = 0; lane < kLanes; ++lane) {
      for (int i = Channels * lane; i < Channels * (lane + 1); ++i) blend[i] += shares[lane] * means[i];
    }
  }
#pragma GCC unroll 1
  // Rounds to nearest. Means of 100 and 120 with shares 12288 and 4096 give 105.
  for (int i = 0; i < Channels * kLanes; ++i) dst[i] = static_cast<uint8_t>((blend[i] + kWhole / 2) >> kFractionBits);
}

template <int Channels>
ZEPH_VECTORISED void GatherRow(const Job& job, int y) {
  const uint8_t* src = job.src.row(y);
  uint8_t* dst = job.dst.row(y);
  const int width = job.dst.width / Channels;
  int x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    RenderBlock<Channels>(job, PlanBlock<Channels>(job, x, y, kLanes), x, y, src + Channels * x, dst + Channels * x);
  }
  if (const int rest = width - x; rest > 0) {
    // RenderBlock reads and writes a whole block, so the end of the row goes through padded
    // buffers and just the real pixels are copied back.
    std::array<uint8_t, Channels * kLanes> sharp{}, rendered;
    std::copy_n(src + Channels * x, Channels * rest, sharp.begin());
    RenderBlock<Channels>(job, PlanBlock<Channels>(job, x, y, rest), x, y, sharp.data(), rendered.data());
    std::copy_n(rendered.begin(), Channels * rest, dst + Channels * x);
  }
}

template <int Channels>
void Gather(TaskPool* pool, const Job& job) {
  // A row reads the shared job and writes nothing but its own output, so the split into bands does
  // not change the result.
  RunBands(pool, kMaxBands, job.dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) GatherRow<Channels>(job, y);
  });
}

}  // namespace

void Vozirev_GatherDisc(const VozirevContext& ctx, GatherLevels map, const KernelLevelTable& table,
                        ConstView<uint8_t> blendMask, ConstView<uint8_t> src, View<uint8_t> dst) {
  Gather<1>(ctx.pool, {ctx.fullSize, map, ListChoices(ctx.fullSize, table.index, table.fraction), blendMask, src, dst});
}

void Vozirev_GatherDiscUnmasked(const VozirevContext& ctx, GatherLevels map, const KernelLevelTable& table,
                                ConstView<uint8_t> src, View<uint8_t> dst) {
  Vozirev_GatherDisc(ctx, map, table, {}, src, dst);
}

void Vozirev_GatherDiscStepped(const VozirevContext& ctx, GatherLevels map, const KernelIndexTable& index,
                               ConstView<uint8_t> src, View<uint8_t> dst) {
  // Empty fractions are zero, so each level takes its kernel whole.
  Vozirev_GatherDisc(ctx, map, {index, {}}, {}, src, dst);
}

void Vozirev_GatherDiscChroma(const VozirevContext& ctx, GatherLevels map, const KernelIndexTable& index,
                              ConstView<Pixel2> src, View<Pixel2> dst) {
  // Uses the half-size set, whose kernels and tables match the chroma plane, while the levels stay
  // at the work size.
  Gather<2>(ctx.pool, {ctx.halfSize, map, ListChoices(ctx.halfSize, index), {}, src.as<uint8_t>(), dst.as<uint8_t>()});
}

}  // namespace zeph
