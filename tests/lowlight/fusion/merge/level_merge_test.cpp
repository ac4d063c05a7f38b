/*
 * Compares the fine and coarse level merges with a slow evaluation that works out each block on
 * its own from the same inputs. The naive side turns the frames into integer pixels and box means,
 * derives a weight per frame and block from the means, may add neighbouring blocks of the
 * reference, and writes the normalised sum. filter() has to run before any block is merged,
 * because the later steps index the pixels and means it stores. A second test pins down the weight
 * tables.
 */
#include "lowlight/fusion/merge/level_merge.h"

#include <numeric>
#include <opencv2/imgproc.hpp>

#include "support/burst.h"

namespace zeph::test {
namespace {

/// Luma and the two chroma channels, as 32-bit integers.
using Channels = std::array<cv::Mat_<int>, 3>;

// Splits interleaved chroma out of plane 1, so both layouts end up as three single planes. The
// conversion to 32 bits allocates new memory, so writing to the result leaves the image alone.
Channels ChannelsOf(const MergeImage& image) {
  Channels channels;
  for (int channel = 0; channel < 3; ++channel) {
    cv::Mat bytes;
    if (channel > 0 && image.interleaved) {
      cv::extractChannel(AsCvMat(image.planes[1].as<Pixel2>()), bytes, channel - 1);
    } else {
      bytes = AsCvMat(image.planes[channel]);
    }
    bytes.convertTo(channels[channel], CV_32S);
  }
  return channels;
}

/// The level merge, one block at a time.
struct NaiveMerge {
  const MergeLevel& level;
  int block;
  int radius;
  bool fill;
  bool interleaved = level.frames[0].interleaved;
  std::vector<Channels> pixels, means;

  /// A block of one frame, with the weight it adds.
  struct Term {
    int frame, weight;
    cv::Point luma, chroma;
  };

  // Takes a block index, not pixels: with block 4, (3, 2) is the luma square of side 4 at (12, 8)
  // and the chroma square of side 2 at (6, 4).
  cv::Rect rectOf(int channel, cv::Point at) const {
    const int side = channel ? block / 2 : block;
    return {at.x * side, at.y * side, side, side};
  }

  void filter() {
    for (const MergeImage& frame : level.frames) {
      pixels.push_back(ChannelsOf(frame));
      for (int channel = 0; cv::Mat_<int> & mean : means.emplace_back()) {
        const int side = 2 * radius + 1;
        cv::boxFilter(pixels.back()[channel++], mean, CV_32S, {side, side}, {-1, -1}, false, cv::BORDER_REPLICATE);
        // The rounding differs by block size. Block 4 divides by 25 to the nearest: (2500 * 655 +
        // 8192) >> 14 = 100. Otherwise both the reciprocal and the result are truncated: with
        // radius 1, a sum of 900 gives 900 * 466033 >> 22 = 99.
        for (int& sum : mean) sum = block == 4 ? (sum * 655 + 8192) >> 14 : sum * ((1 << 22) / (side * side)) >> 22;
      }
    }
  }

  // Takes the largest gap between the two box means at a few probe pixels. Blocks outside the
  // frame count as 255, and chroma gaps are doubled, so they can reach 510.
  int difference(int frame, int channel, cv::Point at) const {
    if (!cv::Rect({}, pixels[0][0].size() / block).contains(at)) return 255;
    std::vector<cv::Point> probes{{0, 0}};
    if (channel == 0 && block == 4) probes = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
    if (channel == 0 ? block == 2 : block == 4 && !interleaved) probes.emplace_back(1, 1);
    int largest = 0;
    for (cv::Point probe : probes) {
      probe += rectOf(channel, at).tl();
      largest = std::max(largest, std::abs(means[frame][channel](probe) - means[level.reference][channel](probe)));
    }
    return channel ? 2 * largest : largest;
  }

  // Sums the differences over a window of blocks for each channel and keeps the lowest table
  // weight, so a change in one colour channel is enough to push a frame down.
  int weight(int frame, cv::Point at) const {
    const int reach = level.table.window / 2;
    uint32_t lowest = 256;
    for (int channel = 0; channel < 3; ++channel) {
      int sum = 0;
      for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) sum += difference(frame, channel, at + cv::Point(x, y));
      }
      lowest = std::min(lowest, level.table.weight(sum));
    }
    return lowest;
  }

  // Adds up how far the frames fall short of 32: a weight of 10 contributes 22, and 32 or more
  // contributes nothing.
  int lost(cv::Point at) const {
    int sum = 0;
    for (size_t frame = 0; frame < pixels.size(); ++frame) sum += std::max(32 - weight(frame, at), 0);
    return sum;
  }

  int distance(const Channels& image, int channel, cv::Point at, cv::Point by) const {
    const cv::Mat gaps = cv::abs(image[channel](rectOf(channel, at)) - image[channel](rectOf(channel, at) + by));
    return cv::sum(cv::min(gaps, channel ? 255 : 30))[0];
  }

  // Ranks displaced blocks of the reference by luma distance. Two consecutive luma offsets share
  // one chroma offset through index / 2, so the two lists must stay in step.
  std::vector<Term> neighbours(cv::Point at) const {
    const std::vector<cv::Point> luma =
        interleaved ? std::vector<cv::Point>{{-2, -2}, {-1, -2}, {2, -2}, {2, -1}, {-2, 2}, {-2, -1}, {2, 2}, {-1, 2}}
                    : std::vector<cv::Point>{{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {-2, 0}, {-2, -1},
                                             {2, 0},   {2, 1},   {-2, 2}, {-2, 1}, {0, 2},  {-1, 2}, {2, 2},  {1, 2}};
    const std::vector<cv::Point> chroma =
        interleaved ? std::vector<cv::Point>{{-2, -2}, {2, -2}, {-2, 2}, {2, 2}}
                    : std::vector<cv::Point>{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const Channels& image = (interleaved ? means : pixels)[level.reference];
    std::multimap<int, Term> byDistance;
    for (size_t index = 0; index < luma.size(); ++index) {
      const int near = distance(image, 0, at, luma[index]);
      const int colour = distance(image, 1, at, chroma[index / 2]) + distance(image, 2, at, chroma[index / 2]);
      // Rescales the distances before the lookup, luma from 16 pixels to 25 and chroma from 8
      // samples to 50. A luma distance of 64 becomes 100, or 150 for planar images.
      int weight = std::min(level.table.weight(interleaved ? near * 25 >> 4 : (near * 25 >> 4) * 3 >> 1),
                            level.table.weight(std::min(colour * 50 >> 3, 2500)));
      if (!interleaved) weight = std::max(weight, 16) / 2;
      // A multimap keeps equal keys in insertion order, so the order of the offset lists settles
      // ties when the planar case keeps the first four.
      byDistance.insert({near, {level.reference, weight, luma[index] * (interleaved ? 2 : 1), chroma[index / 2]}});
    }
    std::vector<Term> terms;
    for (const auto& entry : byDistance) terms.push_back(entry.second);
    if (!interleaved) terms.resize(4);
    return terms;
  }

  void mergeBlock(cv::Point at, Channels& merged) const {
    std::vector<Term> frames, found;
    for (int frame = 0; frame < std::ssize(pixels); ++frame) {
      frames.push_back({frame, frame == level.reference ? 256 : weight(frame, at)});
    }
    const auto total = [](const std::vector<Term>& terms) {
      return std::accumulate(terms.begin(), terms.end(), 0,
                             [](int sum, const Term& term) { return sum + term.weight; });
    };
    // Interleaved blocks decide in even and odd pairs whether to fill. The clamp matters at the
    // right edge: 172 pixels make 43 blocks, so block 40 is paired with itself instead of 41.
    const cv::Point partner(std::min(at.x ^ 1, pixels[0][0].cols / block - 3), at.y);
    if (fill && (!interleaved || std::max(lost(at), lost(partner)) >= 32)) found = neighbours(at);
    // Keeps interleaved filling from adding more weight than was lost. With 40 lost and neighbours
    // worth 160, the share is 40 * 1024 / 160 = 256 and `added` becomes 40. The comparison also
    // keeps the divisor above zero.
    const int share = fill && interleaved && total(found) > lost(at) ? (lost(at) << 10) / total(found) : 1024;
    const int added = (512 + total(found) * share) >> 10, reciprocal = (1 << 22) / (total(frames) + added);
    for (int channel = 0; channel < 3; ++channel) {
      const cv::Rect rect = rectOf(channel, at);
      for (int index = 0; index < rect.area(); ++index) {
        const cv::Point pixel = rect.tl() + cv::Point(index % rect.width, index / rect.width);
        const auto sum = [&](const std::vector<Term>& terms) {
          return std::accumulate(terms.begin(), terms.end(), 0, [&](int before, const Term& term) {
            return before + term.weight * pixels[term.frame][channel](pixel + (channel ? term.chroma : term.luma));
          });
        };
        // Sum and weight are rounded separately, so the filled part is capped at 255 per unit of
        // added weight. That bounds `all * reciprocal` by 255 << 22, which fits an int.
        const int all = sum(frames) + std::min((512 + sum(found) * share) >> 10, 255 * added);
        merged[channel](pixel) = (all * reciprocal + (1 << 21)) >> 22;
      }
    }
  }
};

// Filling needs the margin of 8, as neighbours reach up to 4 luma pixels beyond a block. Margins
// of 0 bring blocks up to the frame edge, where the 255 for outside blocks takes effect.
TEST(FusionLevelMerge, EqualsABlockByBlockEvaluation) {
  const struct {
    int level, block, radius;
    MergeMargins padding;
    bool fill;
  } cases[] = {{0, 4, 2, {8, 8, 8, 8}, true},  {1, 4, 2, {8, 8, 8, 8}, true},  {0, 4, 2, {0, 8, 8, 0}, false},
               {2, 2, 1, {4, 4, 4, 4}, false}, {2, 2, 2, {4, 0, 0, 4}, false}, {3, 2, 1, {4, 4, 4, 4}, false}};
  const Size size{172, 40};
  MergeWeightTables tables;
  Fusion_BuildLevelTables(tables, 20, 3);
  for (const uint32_t format : {PIXEL_NV12, PIXEL_I420}) {
    const Burst burst = MakeBurst({format, size, {{0, 0}, {1, 0}, {0, -2}}, 8, {20, 10, 24, 16}, {50, 0}});
    std::vector<MergeImage> frames;
    for (const TestImage& frame : burst.frames) frames.push_back(MergeImage_From(frame));
    MergeLevelScratch scratch;
    ASSERT_EQ(scratch.allocate(nullptr, {2 * size.width, 2 * size.height}, frames[0].interleaved, 3), POK);

    for (const auto& c : cases) {
      const MergeLevel level{frames, 1, c.padding, tables[c.level]};
      const Rect inner = c.padding.inner(size);
      const TestImage result(format, size.width, size.height);
      const MergeImage output = MergeImage_From(result);
      // Copied before the merge runs, so pixels outside `inner` are expected to stay untouched.
      Channels expected = ChannelsOf(output);
      NaiveMerge naive{level, c.block, c.radius, c.fill};
      naive.filter();
      for (int y = inner.top; y < inner.bottom; y += c.block) {
        for (int x = inner.left; x < inner.right; x += c.block) naive.mergeBlock({x / c.block, y / c.block}, expected);
      }

      if (c.block == kMergeFineBlock) Fusion_FineMerge(level, {.fillMoving = c.fill}, output.crop(inner), scratch);
      if (c.block == kMergeCoarseBlock) Fusion_CoarseMerge(level, c.radius, output.crop(inner), scratch);
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_TRUE(AreNear(ChannelsOf(output)[channel], expected[channel]))
            << format << " case " << &c - cases << " channel " << channel;
      }
    }
  }
}

TEST(FusionLevelMerge, WeightsFallWithTheMeanDifferenceAndNeverRiseAgain) {
  MergeWeightTables tables;
  Fusion_BuildLevelTables(tables, 20, 2);  // thresholds 60, 30 and 15
  const struct {
    int level, meanDifference;
    uint32_t weight;
  } cases[] = {{0, 1, 256}, {0, 2, 128}, {0, 7, 64}, {0, 10, 32}, {0, 18, 1}, {1, 7, 32}, {2, 7, 8}, {1, 510, 1}};
  for (const auto& c : cases) {
    const MergeLevelWeights& table = tables[c.level];
    // The table is indexed by a window sum, hence the mean times the window area. The 510 case is
    // the largest block difference, twice 255, and must still yield 1.
    EXPECT_EQ(table.weight(c.meanDifference * table.window * table.window), c.weight) << &c - cases;
    EXPECT_TRUE(std::is_sorted(table.bySum.begin(), table.bySum.begin() + table.lastSum(), std::greater()));
  }
}

}  // namespace
}  // namespace zeph::test
