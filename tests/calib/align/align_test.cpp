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
