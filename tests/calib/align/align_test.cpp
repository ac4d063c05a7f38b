#include <numeric>
#include <opencv2/imgproc.hpp>

#include "calib/align/edge_matching.h"
#include "support/images.h"

namespace zeph::test {
namespace {

constexpr Size kDepthSize{320, 240};
constexpr Size kWorking{640, 480};

View<uint16_t> Samples(const cv::Mat& mat) {
  return PackedView(reinterpret_cast<uint16_t*>(mat.data), mat.cols, mat.rows);
}

/// Parallel cameras without distortion, the colour camera twice as sharp, shifted by `translation`.
VsdaCalibration IdealPair(std::array<double, 3> translation) {
  VsdaCalibration calibration{1};
  std::ranges::copy(std::array{300., 300., 160., 120., 0., 0., 0., 0., 320., 240.}, &calibration[kVsdaDepthCamera]);
  std::ranges::copy(std::array{600., 600., 640., 480., 0., 0., 0., 0., 1280., 960.}, &calibration[kVsdaColorCamera]);
  for (const int diagonal : {0, 4, 8}) calibration[kVsdaRotation + diagonal] = 1;
  std::ranges::copy(translation, &calibration[kVsdaTranslation]);
  calibration[kVsdaMaxDepth] = 6000;
  return calibration;
}

TEST(DepthAlignment, ABoxBeforeAWallLandsWhereTheColourCameraSeesIt) {
  VsdaCalibration calibration = IdealPair({20, 0, 0});
  Owned<VsdaHandle> handle;
  ASSERT_EQ(VSDA_Initialize(nullptr, kWorking, &calibration, handle), POK);

  const cv::Rect box(100, 80, 60, 50);
  const cv::Mat depth(kDepthSize.height, kDepthSize.width, CV_16U, 3000.0),
      aligned(kWorking.height, kWorking.width, CV_16U);
  depth(box) = 600;
  const VsdaPlane16 input = Samples(depth);
  ASSERT_EQ(VSDA_Alignment(&input, *handle, Samples(aligned)), POK);
  // Both cameras now have a focal length of 300, so the box moves to the larger image's centre and 10 pixels right.
  const cv::Rect found = cv::boundingRect(aligned == 600), expected = box + cv::Point(160 + 10, 120);
  for (const cv::Point miss : {found.tl() - expected.tl(), found.br() - expected.br()}) {
    EXPECT_LE(std::max(std::abs(miss.x), std::abs(miss.y)), 1);
  }
  EXPECT_EQ(aligned.at<uint16_t>(150, 200), 3000);
  EXPECT_EQ(aligned.at<uint16_t>(20, 20), 0);
  EXPECT_EQ(VSDA_Alignment(&input, *handle, input), VSDA_ERR_SIZE);
}

// Without depth a sample would land where the depth camera's centre shows, here at (350, 240), and hold that pixel
// against the wall behind it.
TEST(DepthAlignment, ASampleWithoutDepthIsNotProjected) {
  VsdaCalibration calibration = IdealPair({1, 0, 10});
  Owned<VsdaHandle> handle;
  ASSERT_EQ(VSDA_Initialize(nullptr, kWorking, &calibration, handle), POK);

  constexpr uint16_t kFlagsWithoutDepth = 0xE000;
  cv::Mat depth(kDepthSize.height, kDepthSize.width, CV_16U, 3000.0), aligned(kWorking.height, kWorking.width, CV_16U);
  depth.at<uint16_t>(120, 160) = kFlagsWithoutDepth;
  const VsdaPlane16 input = Samples(depth);
  ASSERT_EQ(VSDA_Alignment(&input, *handle, Samples(aligned)), POK);
  EXPECT_EQ(cv::countNonZero(aligned == kFlagsWithoutDepth), 0);
  EXPECT_EQ(aligned.at<uint16_t>(240, 350), 3000);
}

// The calibrated frame is 641.7 x 480 for the depth camera and 1280 x 960 for the colour camera; the colour cut is
// wider and higher than that.
TEST(DepthAlignment, ParamTransformAdaptsBothCamerasToTheirCuts) {
  VsdaCalibration calibration;
  std::iota(calibration.begin(), calibration.end(), 0.5);
  std::ranges::copy(std::array{300., 300., 160.5, 120.25}, &calibration[kVsdaDepthCamera]);
  std::ranges::copy(std::array{641.7, 480.}, &calibration[kVsdaDepthCamera + 8]);
  std::ranges::copy(std::array{1000., 1001., 640., 480.}, &calibration[kVsdaColorCamera]);
  std::ranges::copy(std::array{1280., 960.}, &calibration[kVsdaColorCamera + 8]);

  VsdaCalibration expected = calibration;
  // Margins (641 - 320) / 2 = 160 and 120, then half of everything.
  std::ranges::copy(std::array{150., 150., 0.25, 0.125}, &expected[kVsdaDepthCamera]);
  std::ranges::copy(std::array{160., 120.}, &expected[kVsdaDepthCamera + 8]);
  // Margins (1280 - 1283) / 2 = -1 and (960 - 961) / 2 = 0, both toward zero; sides 962.25 and 720.75, rounded.
  std::ranges::copy(std::array{750., 750.75, 480.75, 360.}, &expected[kVsdaColorCamera]);
  std::ranges::copy(std::array{962., 721.}, &expected[kVsdaColorCamera + 8]);
  EXPECT_EQ(VSDA_ParamTransform(calibration, {{320, 240}, 0.5f}, {{1283, 961}, 0.75f}), expected);
}

TEST(DepthAlignment, ValidRegionIsWhereTheBordersLandAtEachDistance) {
  // A translation t moves what lies at distance z by 300 t / z working pixels: for t = 20, by 20 at 300 and by 2 at
  // 3000. A roll slants the borders, so that each limit is the one extreme of its line.
  const struct {
    double translationX;
    double rollSine;
    VsdaValidRegion expected;
  } cases[] = {
      {20, 0, {180, 120, 499, 359, 162, 120, 481, 359}},
      {-1100, 0, {0, 0, 639, 479, 50, 120, 369, 359}},  // at 300 everything lands left of the picture
      {1e6, 0, {0, 0, 639, 479, 0, 0, 639, 479}},
      // The other extremes would be 171, 108, 508 and 371 at 300.
      {20, 0.08, {190, 133, 489, 346, 172, 133, 471, 346}},
  };
  for (const auto& [translationX, rollSine, expected] : cases) {
    SCOPED_TRACE(testing::Message() << translationX << ", roll " << rollSine);
    VsdaCalibration calibration = IdealPair({translationX, 0, 0});
    const double rollCosine = std::sqrt(1 - rollSine * rollSine);
    std::ranges::copy(std::array{rollCosine, -rollSine, 0., rollSine, rollCosine}, &calibration[kVsdaRotation]);
    Owned<VsdaHandle> handle;
    ASSERT_EQ(VSDA_Initialize(nullptr, kWorking, &calibration, handle), POK);
    EXPECT_EQ(VSDA_GetValidRegion(*handle), expected);
  }
}

/// Cameras alike and parallel on a 16 x 16 frame, so that every sample lands in its own pixel, off its corner by the
/// translation over the distance. A sample carries a tag in its top bits.
class HoleScene {
 public:
  static constexpr Size kSize{16, 16};
  static inline const cv::Point kHole{8, 8};
  static inline const cv::Point kBorderHole{8, 0};
  static constexpr int kBackground = 1000;
  enum Side { kNone, kUp, kDown, kLeft, kRight };

  /// Distances of the hole's neighbours; 0 makes another hole.
  HoleScene(double translationX, double translationY, std::array<int, 4> neighbours)
      : calibration_(IdealPair({translationX, translationY, 0})), depth_(Sized(CV_16U, kBackground)) {
    for (const int camera : {kVsdaDepthCamera, kVsdaColorCamera}) {
      std::ranges::copy(std::array{300., 300., 8., 8., 0., 0., 0., 0., 16., 16.}, &calibration_[camera]);
    }
    for (const Side side : {kUp, kDown, kLeft, kRight}) depth_.at<uint16_t>(Position(side)) = Tagged(side, neighbours);
    depth_.at<uint16_t>(kHole) = depth_.at<uint16_t>(kBorderHole) = 0;
  }

  static cv::Mat Sized(int type, double value = 0) { return {kSize.height, kSize.width, type, value}; }
  /// 0 for a hole.
  static uint16_t Tagged(Side side, std::array<int, 4> neighbours) {
    const int distance = side == kNone ? 0 : neighbours[side - 1];
    return distance == 0 ? 0 : static_cast<uint16_t>(side << 13 | distance);
  }
  static cv::Point Position(Side side) {
    static const std::array kOffsets{cv::Point(0, 0), cv::Point(0, -1), cv::Point(0, 1), cv::Point(-1, 0),
                                     cv::Point(1, 0)};
    return kHole + kOffsets[side];
  }

  const cv::Mat& depth() const { return depth_; }
  Owned<VsdaHandle> makeHandle() {
    Owned<VsdaHandle> handle;
    EXPECT_EQ(VSDA_Initialize(nullptr, kSize, &calibration_, handle), POK);
    return handle;
  }

 private:
  VsdaCalibration calibration_;
  cv::Mat depth_;
};

TEST(DepthAlignment, AHoleTakesTheSampleOfTheRightNeighbour) {
  using enum HoleScene::Side;
  // The distances below are of landings from the hole's corner.
  const struct {
    double translationX, translationY;
    std::array<int, 4> upDownLeftRight;
    HoleScene::Side donor;
  } cases[] = {
      // All four: up 1.27, down 1.42, left 0.14, right 1.10. The last of down, left and right that beats up, although
      // left is nearest.
      {0.9, 0.1, {300, 300, 300, 2700}, kRight},
      {0.1, 0.9, {300, 300, 300, 300}, kUp},    // up 0.14 beats them all
      {0.9, 0.1, {300, 2700, 0, 2700}, kDown},  // up 1.27 and down 1.02; a single one beside
      {0.1, 0.9, {300, 300, 0, 300}, kUp},      // up 0.14 and down 1.90
      {0.1, 0.9, {0, 300, 300, 2700}, kRight},  // left 1.27 and right 1.02; a single one above or below
      {0.9, 0.1, {0, 300, 300, 300}, kLeft},    // left 0.14 and right 1.90
      // The holes above and to the left are filled, but a fill is never a donor.
      {0.9, 0.1, {0, HoleScene::kBackground, 0, HoleScene::kBackground}, kNone},
  };
  for (const auto& [translationX, translationY, neighbours, donor] : cases) {
    SCOPED_TRACE(testing::Message() << "translation " << translationX << ", " << translationY << ", donor " << donor);
    HoleScene scene(translationX, translationY, neighbours);
    const Owned<VsdaHandle> handle = scene.makeHandle();
    const VsdaPlane16 input = Samples(scene.depth());
    cv::Mat aligned = HoleScene::Sized(CV_16U, 7);
    ASSERT_EQ(VSDA_Alignment(&input, *handle, Samples(aligned)), POK);
    EXPECT_EQ(aligned.at<uint16_t>(HoleScene::kHole), HoleScene::Tagged(donor, neighbours));
    EXPECT_EQ(aligned.at<uint16_t>(HoleScene::kBorderHole), 0);
    EXPECT_EQ(aligned.at<uint16_t>(3, 3), HoleScene::kBackground);
  }
}

TEST(DepthAlignment, InfraredFollowsItsDepthSampleInEitherWidth) {
  HoleScene scene(0.9, 0.1, {300, 300, 300, 2700});
  const Owned<VsdaHandle> handle = scene.makeHandle();
  const VsdaPlane16 input = Samples(scene.depth());
  for (const uint32_t format : {PIXEL_GRAY, PIXEL_GRAY16}) {
    SCOPED_TRACE(format);
    const int type = format == PIXEL_GRAY ? CV_8U : CV_16U;
    const TestImage irIn(format, HoleScene::kSize.width, HoleScene::kSize.height),
        irOut(format, HoleScene::kSize.width, HoleScene::kSize.height);
    cv::Mat in(irIn.i32Height, irIn.i32Width, type, irIn.pPlane[0], irIn.i32Pitch[0]),
        out(irOut.i32Height, irOut.i32Width, type, irOut.pPlane[0], irOut.i32Pitch[0]);
    for (int y = 0; y < in.rows; ++y) {
      for (int x = 0; x < in.cols; ++x) {
        const int value = 16 * y + x;
        if (type == CV_8U) {
          in.at<uint8_t>(y, x) = static_cast<uint8_t>(value);
        } else {
          in.at<uint16_t>(y, x) = static_cast<uint16_t>(0x0301 * value);  // two different bytes
        }
      }
    }
    cv::Mat aligned = HoleScene::Sized(CV_16U), expected = in.clone();
    const auto pixel = [](const cv::Mat& plane, cv::Point position) {
      return plane(cv::Rect(position, cv::Size(1, 1)));
    };
    pixel(in, HoleScene::Position(HoleScene::kRight)).copyTo(pixel(expected, HoleScene::kHole));
    pixel(expected, HoleScene::kBorderHole) = 0;
    ASSERT_EQ(VSDA_IRDepthAlignment(&input, &irIn, *handle, Samples(aligned), irOut), POK);
    EXPECT_TRUE(AreNear(out, expected));
    EXPECT_TRUE(irOut.paddingIntact());
  }
  const TestImage gray(PIXEL_GRAY, HoleScene::kSize.width, HoleScene::kSize.height),
      wide(PIXEL_GRAY16, HoleScene::kSize.width, HoleScene::kSize.height);
  cv::Mat aligned = HoleScene::Sized(CV_16U);
  EXPECT_EQ(VSDA_IRDepthAlignment(&input, &gray, *handle, Samples(aligned), wide), VSDA_ERR_UNSUPPORTED);
  EXPECT_EQ(VSDA_IRDepthAlignment(&input, nullptr, *handle, Samples(aligned), wide), VSDA_ERR_NULL);
}

TEST(DepthAlignment, TranslationMovesByWholePixelsAndClearsTheRest) {
  const TestPlane<uint16_t> source = RandomPlane<uint16_t>(6, 4, 1);
  for (const auto& [shiftX, shiftY, byX, byY] : {std::tuple{-2.7f, 1.9f, -2, 1},
                                                 {0.9f, -0.9f, 0, 0},
                                                 {3.f, -1.f, 3, -1},
                                                 {6.f, 0.f, 6, 0},
                                                 {-1e9f, 0.f, -6, 0},
                                                 {NAN, 2.f, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << shiftX << ", " << shiftY);
    TestPlane<uint16_t> moved(6, 4);
    ASSERT_EQ(VSDA_translation(source, moved, shiftX, shiftY), POK);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool covered = x - byX >= 0 && x - byX < 6 && y - byY >= 0 && y - byY < 4;
        EXPECT_EQ(moved.at(x, y), covered ? source.at(x - byX, y - byY) : 0) << x << ", " << y;
      }
    }
    EXPECT_TRUE(moved.paddingIntact());
  }
  const TestPlane<uint16_t> narrower(5, 4);
  EXPECT_EQ(VSDA_translation(source, narrower, 0, 0), VSDA_ERR_UNSUPPORTED);
  EXPECT_EQ(VSDA_translation(ConstView<uint16_t>{}, narrower, 0, 0), VSDA_ERR_UNSUPPORTED);
  EXPECT_EQ(VSDA_translation(source, View<uint16_t>{}, 0, 0), VSDA_ERR_UNSUPPORTED);
}

TEST(EdgeMatching, RecoversAKnownShift) {
  const cv::Point offset(-10, 6);
  const TestImage color(PIXEL_NV21, kWorking.width, kWorking.height),
      depth(PIXEL_GRAY16, kWorking.width, kWorking.height);
  cv::Mat luma = AsCvMat(color.plane(0)), samples(luma.size(), CV_16U, depth.pPlane[0], depth.i32Pitch[0]);
  View_Fill(color.plane(1), 128);
  luma = 40;
  samples = 3000;
  for (const cv::Rect& card :
       {cv::Rect(120, 100, 150, 220), cv::Rect(340, 160, 180, 120), cv::Rect(320, 330, 90, 80)}) {
    luma(card) = 200;
    samples(card + offset) = 0xE000 | 800;
  }
  for (const int kind : {kEdgeMatchConfidence, kEdgeMatchDistance}) {
    EdgeMatchShift shift;
    ASSERT_EQ(VSDA_edgeMatching(&color, nullptr, &depth, shift, kind), POK) << kind;
    EXPECT_NEAR(shift.x, -offset.x, 2) << kind;
    EXPECT_NEAR(shift.y, -offset.y, 2) << kind;
  }
}

}  // namespace
}  // namespace zeph::test
