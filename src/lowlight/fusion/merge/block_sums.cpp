/*
 * Averages blocks that lie side by side in a run, with one weight per block and image. Each added
 * image contributes its samples times the weights, and the division turns the sums back into
 * pixels. Sums are stored by sample first and block second, so the inner loops apply the same
 * operation across neighbouring blocks. Adding and dividing walk the planes through the same
 * helper, which keeps their sample numbering in step.
 */
#include "lowlight/fusion/merge/block_sums.h"

#include "base/vectorised.h"
#include "base/words.h"
#include "lowlight/fusion/merge/tables.h"

namespace zeph {
namespace {

/// Calls visit(Word{}, row, index of its first sample) for each row of the run's planes, where Word holds one block's
/// part of the row. Returns the samples in a block.
template <typename Visit>
int ForEachRow(const MergeSums& sums, const MergeImage& run, const Visit& visit) {
  int sample = 0;
  for (int index = 0; index < sums.planeCount; ++index) {
    const View<uint8_t> plane = run.planes[index];
    // As blocks are square, the plane's height is also a block's width in pixels. A 4 x 4 luma
    // block with 2 x 2 interleaved chroma takes samples 0 to 15 for luma and 16 to 23 for chroma,
    // both in words of 4 bytes.
    const int bytes = plane.height * run.channels(index);  // blocks are square
    for (int y = 0; y < plane.height; ++y, sample += bytes) {
      if (bytes == 4) visit(uint32_t{}, plane.row(y), sample);
      if (bytes == 2) visit(uint16_t{}, plane.row(y), sample);
      if (bytes == 1) visit(uint8_t{}, plane.row(y), sample);
    }
  }
  return sample;
}

template <typename Word, bool kFirst>
void AddRow(const uint8_t* __restrict row, const uint32_t* __restrict weights, MergeLanes* __restrict samples,
            int blocks) {
  for (int block = 0; block < blocks; ++block) {
    const uint32_t word = Word_Load<Word>(row + block * sizeof(Word));
    for (size_t byte = 0; byte < sizeof(Word); ++byte) {
      // The first image overwrites the lanes instead of adding to them, so they need no clearing
      // beforehand.
      samples[byte][block] = (kFirst ? 0 : samples[byte][block]) + (word >> 8 * byte & 0xFF) * weights[block];
    }
  }
}

template <bool kFirst>
ZEPH_VECTORISED void AddRun(MergeSums& sums, const MergeImage& run, const uint32_t* __restrict weights) {
  const int blocks = sums.blocks;
  for (int block = 0; block < blocks; ++block) sums.weight[block] = (kFirst ? 0 : sums.weight[block]) + weights[block];
  sums.sampleCount = ForEachRow(sums, run, [&](auto word, const uint8_t* row, int sample) {
    AddRow<decltype(word), kFirst>(row, weights, &sums.samples[sample], blocks);
  });
}

template <typename Word>
void DivideRow(const MergeLanes* __restrict samples, const uint32_t* __restrict reciprocals, uint8_t* __restrict row,
               int blocks) {
  constexpr uint32_t kHalf = 1u << (kMergeReciprocalBits - 1);
  for (int block = 0; block < blocks; ++block) {
    uint32_t word = 0;
    for (size_t byte = 0; byte < sizeof(Word); ++byte) {
      // Adding half before the shift rounds to nearest. Samples 100 with weight 1 and 104 with
      // weight 3 sum to 412, and over a weight of 4 that gives 103. The result is not masked, so
      // it must fit a byte or it would spill into the next one.
      word |= (samples[byte][block] * reciprocals[block] + kHalf) >> kMergeReciprocalBits << 8 * byte;
    }
    Word_Store(row + block * sizeof(Word), static_cast<Word>(word));
  }
}

ZEPH_VECTORISED void DivideRun(const MergeSums& sums, const MergeImage& run) {
  const int blocks = sums.blocks;
  MergeLanes reciprocals;
  // The summed weight is used directly as an index, so it must stay within the table.
  for (int block = 0; block < blocks; ++block) reciprocals[block] = kMergeReciprocals[sums.weight[block]];
  ForEachRow(sums, run, [&](auto word, uint8_t* row, int sample) {
    DivideRow<decltype(word)>(&sums.samples[sample], reciprocals.data(), row, blocks);
  });
}

}  // namespace

void MergeSums_Add(MergeSums& sums, const MergeImage& run, const uint32_t* weights) {
  // A sample count of 0 marks sums that have not been started, and the first addition sets it. The
  // division leaves it as it is, so it must be set back to 0 before the sums serve another run.
  sums.sampleCount == 0 ? AddRun<true>(sums, run, weights) : AddRun<false>(sums, run, weights);
}

void MergeSums_Divide(const MergeSums& sums, const MergeImage& run) { DivideRun(sums, run); }

}  // namespace zeph
