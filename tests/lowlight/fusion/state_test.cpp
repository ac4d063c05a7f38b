/*
 * Checks how fusion settings follow from the user's parameters, and how FusionMat handles regions,
 * borders and transposes. The matrix tests compare against OpenCV or against the memory of the
 * owning matrix, so they also require that a region shares storage instead of copying it.
 */
#include "lowlight/fusion/state.h"

#include <cmath>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(FusionState, StrengthIsScaledForStrongNoiseAndThenLimited) {
  const struct {
    int strongNoise, asked, intensity, sigma;
  } cases[] = {{0, 4, 4, 5}, {1, 4, 2, 4}, {1, 5, 3, 4}, {1, -1, 0, 3}, {2, 4, 4, 5}, {0, 10, 6, 6}, {0, -7, -1, 2}};
  // Method 1 scales the strength down before it is limited, so 5 becomes 3, while methods 0 and 2
  // keep 4. The expected sigmas fit 3 plus half the strength rounded down: -1 gives 2.
  for (const auto& c : cases) {
    const LowLightParam param{.lIntensity = c.asked, .lStrongNoiseMethod = c.strongNoise};
    FusionState state;
    ASSERT_EQ(Fusion_SetStateFromParam(&state, &param), POK);
    Fusion_DeriveSettings(state, 3);
    EXPECT_EQ(state.lIntensity, c.intensity) << c.asked;
    EXPECT_EQ(state.lDetailSigma, c.sigma) << c.asked;
  }
  EXPECT_EQ(Fusion_NoiseOfEstimate(NAN), 15);
  EXPECT_EQ(Fusion_InitState(nullptr), PERR_INVALID_ARG);
}

TEST(FusionMat, ARegionFindsItsBlockAndGrowsOnlyToItsEdges) {
  FusionMat owner, region;
  FusionMat_Create(owner, nullptr, 8, 8, 8);
  // Nine columns do not fit into eight, so the view stays empty rather than being cut.
  FusionMat_View(region, owner, {0, 0}, {9, 8});
  EXPECT_TRUE(region.empty());

  FusionMat_View(region, owner, {1, 2}, {4, 4});
  Size parent;
  Point origin{};
  FusionMat_LocateRegion(region, parent, origin);
  EXPECT_EQ(parent, (Size{8, 8}));
  EXPECT_EQ(origin, (Point{1, 2}));

  // The amounts are for top, bottom, left and right. Columns 1 to 5 and rows 2 to 6 grow to 0 to 7
  // and 0 to 8, stopped at the left and bottom edges.
  FusionMat_AdjustRegion(region, 2, 5, 2, 2);
  EXPECT_EQ(region.data(), owner.data());
  EXPECT_EQ(region.view<double>().size(), (Size{7, 8}));
  EXPECT_FALSE(region.owns());
}

TEST(FusionMat, BordersAndTransposeMatchOpenCv) {
  const auto pixels = RandomPlane(3, 4, 1);
  FusionMat src, grown, middle, transposed;
  FusionMat_Wrap(src, 4, 3, 1, pixels.data, pixels.pitch);
  FusionMat_Create(grown, nullptr, 11, 10, 1);
  FusionMat_View(middle, grown, {5, 1}, {3, 4});
  FusionMat_CopyData(src, middle);
  // As `middle` already lies inside `grown`, its pixels must survive while the border around them
  // is filled.
  for (const FusionMat* from : {&middle, &src}) {
    for (const auto& [kind, cvKind] :
         {std::pair{FusionBorder::kZero, cv::BORDER_CONSTANT}, {FusionBorder::kReflect101, cv::BORDER_REFLECT_101}}) {
      cv::Mat expected;
      cv::copyMakeBorder(AsCvMat(pixels), expected, 1, 6, 5, 2, cvKind);
      Fusion_CopyBorder(*from, grown, 1, 6, 5, 2, kind);
      EXPECT_TRUE(AreNear(AsCvMat(grown.view()), expected));
    }
  }
  FusionMat_Create(transposed, nullptr, 3, 4, 1);
  FusionMat_CopyTransposed(src, transposed);
  EXPECT_TRUE(AreNear(AsCvMat(transposed.view()), AsCvMat(pixels).t()));
}

}  // namespace
}  // namespace zeph::test
