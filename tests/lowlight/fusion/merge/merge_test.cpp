/*
 * Runs the whole merge on synthetic bursts whose motion is known, so that errors come from merging
 * and not from registration. A rig owns the burst, the motions and the input that refers to them;
 * a test adjusts these, merges, and compares the output with the noise-free picture or reads the
 * weight map. Other tests cover the division into tiles, models far outside normal use, output of
 * another size, and the error codes.
 */
#include "lowlight/fusion/merge/merge.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "lowlight/fusion/merge/tiles.h"
#include "support/burst.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// A burst with its true motion.
struct Rig {
  // The members are initialised in declaration order, so `burst` must stay before `frames`, which
  // is built from it. Tests change `motions` after construction and rely on `input` seeing the
  // change.
  explicit Rig(const BurstSettings& settings)
      : burst(MakeBurst(settings)), frames(burst.descriptors()), motions(frames.size()) {
    for (size_t frame = 0; frame < frames.size(); ++frame) {
      const cv::Point2f shift = settings.shifts[frame];
      // A pure translation: a shift of (10, -6) becomes {1, 0, 10, 0, 1, -6, 0, 0, 1}.
      setMotion(frame, {1, 0, shift.x, 0, 1, shift.y, 0, 0, 1});
    }
    input = {frames, motions, Fusion_GridSize(settings.size), 0, {0, 0, settings.size.width, settings.size.height}};
  }

  void setMotion(int frame, const FusionHomography& model) { motions[frame].cells.fill(motions[frame].global = model); }

  TestImage merge(TaskPool* pool = nullptr) const {
    TestImage output(frames[0].u32Format, frames[0].i32Width, frames[0].i32Height);
    EXPECT_EQ(Fusion_Merge(nullptr, pool, input, state, output), POK);
    EXPECT_TRUE(output.paddingIntact());
    return output;
  }

  double gain(const PlaneImage& merged, int plane) const {
    return PlanePsnr(merged, burst.clean, plane) - PlanePsnr(frames[0], burst.clean, plane);
  }

  Burst burst;
  std::vector<PlaneImage> frames;
  std::vector<FusionMotion> motions;
  FusionMergeInput input;
  FusionState state{.fNoise = 45, .lLayerNum = 1};
};

TEST(FusionMerge, TilesShareOutWhatDoesNotDivide) {
  const MergeTiling tiling({4000, 3000}, 2);
  std::vector<int> widths, heights;
  for (int index = 0; index < 6; ++index) {
    widths.push_back(Rect_Width(tiling.tile(index).rect));
    heights.push_back(Rect_Height(tiling.tile(6 * index).rect));
  }
  // Tiles are numbered row by row, six to a row. The widths add up to 5 * 672 + 640 = 4000 and the
  // heights to 3 * 512 + 2 * 480 + 504 = 3000. The last tile starts at (3360, 2496), so its region
  // extends it by 32 to the left, right and bottom, and by 40 at the top.
  EXPECT_EQ(widths, (std::vector{672, 672, 672, 672, 672, 640}));
  EXPECT_EQ(heights, (std::vector{512, 512, 512, 480, 480, 504}));
  EXPECT_EQ(tiling.tile(35).region, (Rect{3328, 2456, 4032, 3032}));
}

TEST(FusionMerge, NoiseFallsWithTheFrameCountAtEveryDepth) {
  for (const uint32_t format : {PIXEL_NV21, PIXEL_I420}) {
    Rig rig({.format = format, .size = {262, 226}});
    rig.state.lMovingProcMethod = 0;
    for (const auto& [layers, strongNoise] : {std::pair{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}) {
      SCOPED_TRACE(testing::Message() << format << " layers " << layers << " strong " << strongNoise);
      rig.state.lLayerNum = layers;
      rig.state.lStrongNoiseMethod = strongNoise;
      const TestImage merged = rig.merge();
      // Averaging four frames with independent noise cuts the variance to a quarter, which is 6.02
      // dB; the test accepts one less.
      EXPECT_GT(rig.gain(merged, 0), 10 * std::log10(4) - 1);
      // A chroma plane that is only corrected from level 1 keeps the reference's finest noise.
      EXPECT_GT(rig.gain(merged, 1), layers == 0 || (format == PIXEL_NV21 && !strongNoise) ? 4.5 : 0.5);
    }
  }
}

TEST(FusionMerge, IdenticalFramesComeBackInTheChromaOrderOfTheOutput) {
  Rig rig({.size = {1082, 722}, .shifts = {{0, 0}, {0, 0}, {0, 0}}, .noise = 0});
  rig.input.reference = 1;
  const TestImage output(PIXEL_NV12, 1082, 722);
  ASSERT_EQ(Fusion_Merge(nullptr, nullptr, rig.input, rig.state, output), POK);

  // The last row and column of the other frames are the smoothed reference.
  const cv::Rect inner(0, 0, 1080, 720);
  EXPECT_TRUE(AreNear(AsCvMat(output.plane(0))(inner), AsCvMat(rig.burst.clean.plane(0))(inner), 1));
  const cv::Rect core(8, 8, 1060, 700);
  EXPECT_TRUE(AreNear(AsCvMat(output.plane(0))(core), AsCvMat(rig.burst.clean.plane(0))(core)));
  // mixChannels writes into an existing matrix, so this one is allocated first, at half the luma
  // size. The index pairs {0, 1, 1, 0} exchange the two chroma components.
  cv::Mat swapped(361, 541, CV_8UC2);
  cv::mixChannels(AsCvMat(rig.burst.clean.plane(1).as<Pixel2>()), swapped, {0, 1, 1, 0});
  EXPECT_TRUE(AreNear(AsCvMat(output.plane(1).as<Pixel2>()), swapped, 2));
}

TEST(FusionMerge, AMovingObjectLeavesNoGhostAndIsFilledUnlessMasked) {
  // The step of 56 exceeds the object's width of 48, so its positions in different frames don't
  // overlap. The reference shows it at x from 40 to 87, and the trail starts at 96, where the next
  // position begins.
  Rig rig({.object = {40, 100, 48, 48}, .objectStep = {56, 0}});
  TestPlane<uint8_t> weights(256, 256), mask(256, 256);
  // Root mean square error over the rectangle, in grey levels.
  const auto error = [&](const TestImage& image, cv::Rect rect) {
    return cv::norm(AsCvMat(image.plane(0))(rect), AsCvMat(rig.burst.clean.plane(0))(rect)) / std::sqrt(rect.area());
  };
  const cv::Rect onObject(48, 108, 32, 32), trail(96, 100, 150, 48);

  rig.input.weightMap = weights;
  const TestImage filled = rig.merge();
  EXPECT_LT(error(filled, trail), 4);
  EXPECT_LT(weights.at(64, 124), 40);
  EXPECT_EQ(weights.at(128, 200), 255);

  View_Fill<uint8_t>(mask, 255);
  rig.input.foreMask = mask;
  // This merge overwrites the weight map, so the checks on the first map have to come before it.
  const TestImage masked = rig.merge();
  EXPECT_EQ(weights.at(64, 124), 0);
  // The 259 is the reference's 256 plus a least weight of 1 from each of three other frames.
  EXPECT_LT(error(masked, onObject), 7);  // the noise of 5, and 3 / 259 of the background from each level
  EXPECT_LT(error(filled, onObject), 0.85 * error(masked, onObject));
}

TEST(FusionMerge, EachCellFollowsItsOwnModel) {
  Rig rig({.size = {1152, 768}, .shifts = {{0, 0}, {10, -6}}});
  // Row 3, column 7 and the global model are left without the true shift. The weight must drop in
  // that cell alone: (7, 3) would catch swapped rows and columns, and (3, 9) stays high although
  // the global model is wrong too.
  rig.motions[1].global = rig.motions[1].cells[3 * kFusionGrid + 7] = kFusionIdentity;
  TestPlane<uint8_t> weights(1152, 768);
  rig.input.weightMap = weights;
  rig.merge();
  const auto meanWeight = [&](int row, int column) {
    return cv::mean(AsCvMat(weights)({96 * column, 64 * row, 96, 64}))[0];
  };
  EXPECT_LT(meanWeight(3, 7), 120);
  EXPECT_GT(meanWeight(7, 3), 240);
  EXPECT_GT(meanWeight(3, 9), 240);
}

TEST(FusionMerge, WildModelsAndOddSizesLeaveNothingToChance) {
  // Among these are a half turn, a model that isn't finite, and a perspective whose divisor 1 -
  // 0.01x + 0.02y reaches zero inside the frame, at (100, 0).
  const std::vector<FusionHomography> models{kFusionIdentity,
                                             {1, 0, 190, 0, 1, -150, 0, 0, 1},
                                             {-1, 0, 200, 0, -1, 200, 0, 0, 1},
                                             {NAN, 0, 0, 0, 1, INFINITY, 0, 0, 1},
                                             {1, 0, 1e30f, 0, 1, -1e30f, 0, 0, 1},
                                             {1, 0, 0, 0, 1, 0, -0.01f, 0.02f, 1},
                                             {30, 0, 5, 0, 0.01f, 5, 0, 0, 1},
                                             {}};
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const struct {
    uint32_t format;
    Size size;
    int layers;
  } cases[] = {{PIXEL_NV21, {1082, 722}, 2},
               {PIXEL_I420, {198, 202}, 3},
               {PIXEL_NV12, {64, 66}, 3},
               {PIXEL_I420, {100, 126}, 0}};
  for (const auto& [format, size, layers] : cases) {
    Rig rig({format, size, std::vector<cv::Point2d>(size.width > 1000 ? models.size() : 12)});
    for (size_t frame = 0; frame < models.size(); ++frame) rig.setMotion(frame, models[frame]);
    rig.state.lLayerNum = layers;
    rig.state.lImagePreMethod_UV = 1;
    rig.state.lImagePreKernelSize_UV = 5;
    rig.input.valid = {60, 40, 62, 42};
    // The comma keeps the temporary DirtyMemory alive until merge() has returned. This run has no
    // pool and the other uses one, with another fill byte and random output pixels, so a result
    // that depends on leftover memory, on threading or on an unwritten pixel would make the two
    // differ.
    const TestImage first = (DirtyMemory(0x00), rig.merge());
    TestImage second(format, size.width, size.height);
    second.fillRandom(1);
    const DirtyMemory dirty(0xFF);
    ASSERT_EQ(Fusion_Merge(nullptr, pool.get(), rig.input, rig.state, second), POK);
    EXPECT_TRUE(AreEqual(second, first)) << size.width;
  }
}

TEST(FusionMerge, WarpModeResamplesAReferenceOfAnotherSize) {
  Rig rig({.shifts = {{0, 0}, {4, 2}}, .noise = 0});
  rig.state.lWarpMode = 1;
  const TestImage output(PIXEL_NV21, 128, 128);
  ASSERT_EQ(Fusion_Merge(nullptr, nullptr, rig.input, rig.state, output), POK);
  cv::Mat expected;
  cv::resize(AsCvMat(rig.burst.clean.plane(0)), expected, {128, 128}, 0, 0, cv::INTER_NEAREST);
  // Leaves out 8 pixels at the left and top and 16 at the right and bottom.
  const cv::Rect core(8, 8, 104, 104);
  EXPECT_TRUE(AreNear(AsCvMat(output.plane(0))(core), expected(core), 1));
}

TEST(FusionMerge, ReportsBadArgumentsAndFailedAllocations) {
  Rig rig({.size = {64, 64}, .shifts = {{0, 0}, {2, 2}}});
  const auto mergeInto = [&](const PlaneImage& output) {
    return Fusion_Merge(nullptr, nullptr, rig.input, rig.state, output);
  };
  const TestImage output(PIXEL_NV21, 64, 64);
  ExpectAllocationFailuresReported([&] { return mergeInto(output); });
  EXPECT_EQ(mergeInto(TestImage(PIXEL_YUYV, 64, 64)), PERR_UNSUPPORTED);
  // The format itself is supported, but its planar chroma doesn't match the interleaved frames,
  // hence a different code from the one for YUYV. A width of 62 fails because the warp mode that
  // allows another size is off.
  EXPECT_EQ(mergeInto(TestImage(PIXEL_I420, 64, 64)), PERR_INVALID_ARG);
  EXPECT_EQ(mergeInto(TestImage(PIXEL_NV21, 62, 64)), PERR_INVALID_ARG);
  // The burst has two frames, so 2 is the first index past the end.
  rig.input.reference = 2;
  EXPECT_EQ(mergeInto(output), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
