/*
 * Merges the frames of one pyramid level into an output image. WeighFrames first fills the weight
 * planes of the frames other than the reference; then the output is processed in runs of blocks,
 * whose weighted sums are collected over all frames and divided. The fine merge can also add
 * spatial samples where frames lost weight, and write a map of the weights. The stages share the
 * scratch planes, so weighing must be finished before the runs begin.
 */
#include "lowlight/fusion/merge/level_merge.h"

#include "base/numeric.h"
#include "base/vectorised.h"
#include "lowlight/fusion/merge/box_mean.h"
#include "lowlight/fusion/merge/spatial_fill.h"

namespace zeph {
namespace {

/// The rows of means that the fill compares above and below a block, in luma rows.
constexpr int kFillReach = 4;

// The reference has no weight plane; its blocks all count in full.
constexpr MergeLanes kReferenceWeights = [] {
  MergeLanes lanes{};
  lanes.fill(kMergeFullWeight);
  return lanes;
}();

/// Up to kMergeRunBlocks neighbouring blocks.
struct Run {
  Point firstBlock;
  int blocks;
  Rect inOutput;
  Rect inFrames;
};

template <typename Visit>
void ForEachRun(const MergeLevel& level, Size output, int blockSize, const Visit& visit) {
  const int left = level.padding.left, top = level.padding.top;
  for (int y = 0; y < output.height; y += blockSize) {
    for (int x = 0; x < output.width; x += kMergeRunBlocks * blockSize) {
      // The last run of a row may be shorter: an output 300 wide with blocks of 4 gives runs of
      // 32, 32 and 11 blocks.
      const int right = std::min(x + kMergeRunBlocks * blockSize, output.width);
      visit(Run{{x / blockSize, y / blockSize},
                (right - x) / blockSize,
                {x, y, right, y + blockSize},
                {left + x, top + y, left + right, top + y + blockSize}});
    }
  }
}

/// Fills the weight plane of every frame but the reference. meansOf(image, store) filters an image.
template <typename MeansOf>
void WeighFrames(const MergeLevel& level, Size output, int blockSize, MergeLevelScratch& scratch,
                 const MeansOf& meansOf) {
  const Size size = level.frames[0].size();
  // These means have a store of their own because they are needed for the whole loop, whereas
  // `scratch.means` is overwritten for each frame.
  const MergeImage referenceMeans = meansOf(level.frames[level.reference], scratch.referenceMeans.image(size));
  for (int frame = 0; frame < std::ssize(level.frames); ++frame) {
    if (frame == level.reference) continue;
    const View<uint32_t> weights =
        scratch.weights[frame].crop({0, 0, output.width / blockSize, output.height / blockSize});
    Fusion_WeighBlocks(meansOf(level.frames[frame], scratch.means.image(size)), referenceMeans, blockSize,
                       level.padding, level.table, weights, scratch.differences, scratch.rowBuffer.data());
  }
}

// The result points at the run's first block, with at least run.blocks weights from there on. They
// lie in one row, since a run is one block high.
const uint32_t* WeightsOfRun(const MergeLevel& level, const MergeLevelScratch& scratch, int frame, const Run& run) {
  if (frame == level.reference) return kReferenceWeights.data();
  return &scratch.weights[frame].at(run.firstBlock.x, run.firstBlock.y);
}

void AccumulateFrames(const MergeLevel& level, const MergeLevelScratch& scratch, const Run& run, MergeSums& sums) {
  for (int frame = 0; frame < std::ssize(level.frames); ++frame) {
    MergeSums_Add(sums, level.frames[frame].crop(run.inFrames), WeightsOfRun(level, scratch, frame, run));
  }
}

ZEPH_VECTORISED MergeLanes LostWeights(const MergeLevel& level, const MergeLevelScratch& scratch, const Run run) {
  MergeLanes lost{};
  for (int frame = 0; frame < std::ssize(level.frames); ++frame) {
    const uint32_t* weights = WeightsOfRun(level, scratch, frame, run);
    for (int block = 0; block < run.blocks; ++block) {
      const uint32_t weight = weights[block];
      // Sums how far each frame's weight falls short of kMergeMovingWeight. The minimum keeps the
      // unsigned subtraction from wrapping when a weight lies above that.
      lost[block] += kMergeMovingWeight - std::min(weight, kMergeMovingWeight);
    }
  }
  return lost;
}

/// The reference's 5 x 5 means at full size. Only moving areas need them, so rows are filtered when first asked for.
class LazyMeans {
 public:
  LazyMeans(const MergeImage& image, MergeLevelScratch& scratch)
      : image_(image), means_(scratch.means.image(image.size())), rowBuffer_(scratch.rowBuffer.data()) {}

  /// Rectangles come from top to bottom.
  MergeImage around(const Rect& rect) {
    // Only rows not yet filtered are added. A block at rows 8 to 12 asks for 4 to 16; the next run
    // beside it finds nothing missing, and the row of blocks below adds 16 to 20. When blocks are
    // skipped, the rows between stay unfiltered, so the means are valid only around the rectangles
    // asked for.
    const Rect missing{0, std::max(rect.top - kFillReach, filteredRows_), 0, rect.bottom + kFillReach};
    for (int plane = 0; plane < image_.planeCount(); ++plane) {
      const Rect rows = image_.planeRect(plane, missing);
      Fusion_FineBoxMean(image_.planes[plane], means_.planes[plane], image_.channels(plane), {rows.top, rows.bottom},
                         rowBuffer_);
    }
    filteredRows_ = missing.bottom;
    // The views go beyond their crop by pointer: the rows above and below `rect` are filtered for
    // the fill to read.
    return means_.crop(rect);
  }

 private:
  MergeImage image_;
  MergeImage means_;
  uint16_t* rowBuffer_;
  int filteredRows_ = 0;
};

void FillMovingBlocks(const MergeLevel& level, const MergeLevelScratch& scratch, ConstView<uint8_t> foreMask,
                      const Run& run, LazyMeans& means, MergeSums& sums) {
  const MergeImage reference = level.frames[level.reference].crop(run.inFrames);
  // Separate chroma planes take a simpler path, without the mask, the lost weights or the lazy
  // means.
  if (!reference.interleaved) return Fusion_SpatialAddPlanar(sums, reference, std::ssize(level.frames), level.table);

  MergeLanes budget = LostWeights(level, scratch, run);
  // An empty mask is passed as a null pointer. The means are requested only if some block was
  // selected, which spares the filtering in still areas.
  if (Fusion_SelectMovingBlocks(budget, run.blocks, foreMask.empty() ? nullptr : foreMask.crop(run.inOutput).data)) {
    Fusion_SpatialAddNV(sums, reference, means.around(run.inFrames), budget, level.table);
  }
}

void WriteWeightMap(const MergeSums& sums, int otherFrames, View<uint8_t> map) {
  for (int block = 0; block < sums.blocks; ++block) {
    // Removes the reference's share, which is part of the sum, then averages over the other
    // frames; the caller ensures there is at least one. A mean of 256 is stored as 255, while 1
    // and 0 both become 0.
    const int mean = static_cast<int>(sums.weight[block] - kMergeFullWeight) / otherFrames;
    const int left = block * kMergeFineBlock;
    View_Fill(map.crop({left, 0, left + kMergeFineBlock, kMergeFineBlock}), SaturateCast<uint8_t>(mean - 1));
  }
}

}  // namespace

Result MergeLevelScratch::allocate(MemMgr* memory, Size largest, bool interleaved, int frameCount) {
  // Counted in fine blocks. Coarse blocks are half as wide, so a coarse level fits the same planes
  // if its sides are at most half of `largest`.
  const Size blocks{largest.width / kMergeFineBlock, largest.height / kMergeFineBlock};
  RETURN_IF_FAILED(referenceMeans.allocate(memory, largest, interleaved));
  RETURN_IF_FAILED(means.allocate(memory, largest, interleaved));
  RETURN_IF_FAILED(differences.allocate(Fusion_DifferencePlaneSize(blocks), memory));
  for (int frame = 0; frame < frameCount; ++frame) RETURN_IF_FAILED(weights[frame].allocate(blocks, memory));
  return rowBuffer.allocate(Merge_RowBufferLength(largest.width), memory);
}

void Fusion_CoarseMerge(const MergeLevel& level, int filterRadius, const MergeImage& output,
                        MergeLevelScratch& scratch) {
  // Coarse means keep the full size of the image, unlike those of the fine merge, so the store's
  // views are returned unchanged.
  WeighFrames(level, output.size(), kMergeCoarseBlock, scratch, [&](const MergeImage& image, const MergeImage& means) {
    for (int plane = 0; plane < image.planeCount(); ++plane) {
      Fusion_BoxFilterInBuffer(image.planes[plane], means.planes[plane], image.channels(plane), filterRadius,
                               scratch.rowBuffer.data());
    }
    return means;
  });
  ForEachRun(level, output.size(), kMergeCoarseBlock, [&](const Run& run) {
    MergeSums sums(run.blocks, output.planeCount());
    AccumulateFrames(level, scratch, run, sums);
    MergeSums_Divide(sums, output.crop(run.inOutput));
  });
}

void Fusion_FineMerge(const MergeLevel& level, const FineMergeOptions& options, const MergeImage& output,
                      MergeLevelScratch& scratch) {
  WeighFrames(level, output.size(), kMergeFineBlock, scratch, [&](const MergeImage& image, const MergeImage& store) {
    return Fusion_FineMeans(image, store, scratch.rowBuffer.data());
  });
  const int otherFrames = std::ssize(level.frames) - 1;
  // Takes over `scratch.means`, which is free now that all frames are weighed. The reference means
  // made above cannot serve here, because some of their planes are half size.
  LazyMeans means(level.frames[level.reference], scratch);
  ForEachRun(level, output.size(), kMergeFineBlock, [&](const Run& run) {
    MergeSums sums(run.blocks, options.chroma ? output.planeCount() : 1);
    AccumulateFrames(level, scratch, run, sums);
    // The fill comes before the division because it adds to the sums. The map is written after it,
    // from the weights as the fill leaves them.
    if (options.fillMoving) FillMovingBlocks(level, scratch, options.foreMask, run, means, sums);
    if (!options.weightMap.empty() && otherFrames > 0) {
      WriteWeightMap(sums, otherFrames, options.weightMap.crop(run.inOutput));
    }
    MergeSums_Divide(sums, output.crop(run.inOutput));
  });
}

}  // namespace zeph
