/*
 * Checks face detection from single cascades up to whole images. Scan cascades propose windows,
 * which are grouped into clusters, verified by a second set of cascades and kept in a face list,
 * and each level has tests of its own. The built-in verification cascades are compared with a slow
 * evaluation of their sources. The fixture at the end swaps in tiny hand-made models, so the
 * engine's own behaviour can be tested without depending on trained data.
 */
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "detect/face/face_detector.h"
#include "detect/face/scan.h"
#include "face_cascades/trained.h"
#include "support/drawn_face.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// The view shares the matrix's memory and can write to it even though the matrix is const, so the
// matrix must outlive the view.
View<uint8_t> Over(const cv::Mat& mat) { return {mat.data, mat.cols, mat.rows, static_cast<ptrdiff_t>(mat.step[0])}; }

/// The stage that rejects the window, or the stage count.
int NaiveStage(const face::HaarCascade& cascade, const cv::Mat& window) {
  cv::Scalar mean, deviation;
  cv::meanStdDev(window({1, 1, 18, 18}), mean, deviation);
  for (int index = 0; index < std::ssize(cascade); ++index) {
    double votes = 0;
    for (const auto& [rects, decision] : cascade[index].stumps) {
      double inner = 0;
      for (const cv::Rect& rect : std::span(rects).subspan(1)) inner += cv::mean(window(rect))[0] / (rects.size() - 1);
      // The first rectangle is the outer one; the others are averaged with equal weight and
      // compared with it. The result is scaled by contrast, so the window must not be flat: with
      // means 120 and 100, an outer area of 81 and a deviation of 50 it is 20 * 81 / 16200 = 0.1.
      const double value = (inner - cv::mean(window(rects[0]))[0]) * rects[0].area() / (324 * deviation[0]);
      votes += value < decision.threshold ? decision.below : decision.above;
    }
    // The small allowance lets a sum that equals the threshold pass in spite of rounding.
    if (votes < cascade[index].threshold - 1e-5) return index;
  }
  return static_cast<int>(cascade.size());
}

TEST(FaceCascades, AgreeWithTheirSourcesTurnedAndMirrored) {
  const auto& blobs = VFD_BuiltInModels().verification;
  for (const auto& [view, file] :
       {std::pair{1, "/haarcascade_frontalface_alt.xml"}, {3, "/haarcascade_profileface.xml"}}) {
    const face::HaarCascade source = face::ReadHaarCascade(HAAR_FOLDER + std::string(file));
    const auto plain = VFD_LoadCascadeA(nullptr, blobs[view]);
    ASSERT_TRUE(plain);
    const auto mirror = VFD_LoadCascadeA(&*plain, blobs[view + 1]);
    ASSERT_TRUE(mirror);
    // A mirrored cascade cannot be loaded alone; it needs the plain one it belongs to.
    EXPECT_FALSE(VFD_LoadCascadeA(nullptr, blobs[view + 1]));

    cv::RNG random(1);
    int agreed = 0, deep = 0;
    for (int trial = 0; trial < 400; ++trial) {
      cv::Mat window(20, 20, CV_8U), crop(kFaceCropSide, kFaceCropSide, CV_8U, 9.0);
      random.fill(window, cv::RNG::UNIFORM, 20, 160);
      DrawFace(window, {random.uniform(8, 13), random.uniform(8, 13)}, random.uniform(16, 26));
      // The expected stage is taken before the window is flipped or turned, since the mirrored
      // cascade on a flipped window must decide like the plain one on the original. Rotation
      // changes with each trial and mirroring after every four, so eight trials cover all the
      // combinations.
      const int expected = NaiveStage(source, window), rotation = 1 + trial % 4;
      const bool mirrored = trial / 4 % 2;
      if (mirrored) cv::flip(window, window, 1);
      Turned(window, rotation).copyTo(crop({7, 11, 20, 20}));
      VFD_Crop reader(Over(crop));
      reader.setWindow(mirrored ? *mirror : *plain, rotation, 1);
      const VFD_Verdict verdict = reader.classify({7, 11});
      agreed += (verdict.passed ? std::ssize(source) : verdict.stage) == expected;
      deep += expected >= 3;
    }
    EXPECT_GE(agreed, 392) << file;
    // Enough windows must get to stage 3 or beyond, or the agreement could come from early
    // rejections alone.
    EXPECT_GT(deep, 20) << file;
  }
}

TEST(FaceCascades, EachBlobBeginsWithItsLength) {
  for (const auto& blobs : {VFD_BuiltInModels().verification, VFD_BuiltInModels().scan}) {
    for (const std::span<const uint8_t> blob : blobs) {
      int32_t length = 0;
      ASSERT_GE(blob.size(), sizeof length);
      std::memcpy(&length, blob.data(), sizeof length);
      EXPECT_EQ(length, std::ssize(blob));
    }
  }
}

TEST(FaceClassifier, TheTableRootIsCloseFromBelow) {
  for (const int value : {1, 255, 256, 1023, 65535, 65536, 1 << 30, INT32_MAX}) {
    EXPECT_LE(VFD_ISqrt(value), std::sqrt(value));
    // The root may be 1 percent and one unit too low: for 65536 anything from 252.44 to 256 is
    // accepted.
    EXPECT_GE(VFD_ISqrt(value), std::sqrt(value) * 0.99 - 1);
  }
}

TEST(FaceBoxList, VerificationKeepsAFaceInEveryRotationAndDropsAWall) {
  VFD_Cascades cascades;
  cascades.verification[0] = *VFD_LoadCascadeA(nullptr, VFD_BuiltInModels().verification[0]);
  const cv::Mat upright(200, 200, CV_8U, 60.0), skin(100, 100, CV_8U);
  DrawFace(upright, {100, 100}, 60);
  for (int rotation = 1; rotation <= kFaceRotations; ++rotation) {
    const cv::Mat grey = Turned(upright, rotation);
    VFD_FaceList list{.grey = Over(grey), .skin = Over(skin), .maxFaces = 3};
    // The list works on the shared skin matrix and clears it where a face is found, so it is
    // filled again for each rotation.
    View_Fill(list.skin, 1);
    const int code = VFD_ViewCode(rotation, -1);
    // The first candidate lies on the plain wall and the second around the face. The face is at
    // the middle of a square picture, so the same places serve in every rotation.
    VFD_UpdateFaceList(list, rotation, {{9, code, 2, 2, 40, 3}, {5, code, 72, 68, 60, 2}});
    VFD_VerifyNewFaces(list, rotation, cascades.verification);
    // The first entry lies within the face already found and adds nothing. Of the other two,
    // confidence 101 is accepted and 100 is not, although the list has room for a third face.
    VFD_FinishFaceList(list, rotation, {{200, code, 80, 80, 40}, {101, code, 160, 0, 30}, {100, code, 0, 160, 30}});
    ASSERT_EQ(list.faces.size(), 2u) << rotation;
    EXPECT_NEAR(list.faces[0].rect.left + list.faces[0].rect.right, 200, 14);
    // The skin map has half the picture's size, so (50, 50) is the middle of the face.
    EXPECT_EQ(list.skin.at(50, 50), 0);
    EXPECT_EQ(list.faces[1].rect, (Rect{160, 0, 189, 29}));
  }
}

TEST(FaceBoxList, ClustersCorrectUnverifiedFacesAndFillTheRoomByConfidence) {
  VFD_Seq windows{{7, 17, 10, 10, 40}, {9, 16, 13, 12, 44}, {5, 16, 100, 10, 40}, {8, 32, 11, 11, 40}}, clusters;
  VFD_GroupCandidates(windows, 1, clusters);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].rect(), (Rect{12, 11, 54, 53}));
  // Two of the windows merge and leave the list. The cluster's confidence is 9, the highest given,
  // not a sum.
  EXPECT_EQ(std::pair(clusters[0].code, clusters[0].confidence), std::pair(15, 9));
  EXPECT_EQ(windows.size(), 2u);

  const cv::Mat grey(240, 320, CV_8U), skin(120, 160, CV_8U);
  for (const auto& [side, width] : {std::pair{150, 100}, {130, 130}}) {
    VFD_FaceList list{.grey = Over(grey), .skin = Over(skin), .maxFaces = 2, .faces = {{{50, 50, 149, 149}}}};
    // The first candidate covers the known face, 100 wide and not yet verified: a side of 130
    // replaces its size, while 150 is ignored. One place is then left, and the candidate with
    // confidence 20 gets it ahead of the one with 10.
    VFD_UpdateFaceList(list, 1, {{50, 15, 30, 30, side, 2}, {10, 15, 220, 0, 40, 2}, {20, 15, 220, 100, 40, 4}});
    EXPECT_EQ(list.faces[0].width(), width);
    EXPECT_EQ(list.faces.at(1).rect.top, 100);
    EXPECT_TRUE(list.faces[1].verified);
  }
}

/// Guards the trained scan cascades, whether or not the build lets them find faces: a drawn face is found in every
/// rotation, with its code, and nothing in grey clouds.
TEST(FaceModels, FindADrawnFaceTurnedAndNothingInClouds) {
  std::map<int, std::vector<face::ScanStage>> trained = face::ReadScanCascades(SCAN_CASCADES);
  ASSERT_EQ(trained.count(0), 1u);
  const face::Blob frontal = face::ScanBlob(trained[0], false), nothing = face::ScanBlob({{}}, false),
                   nothingMirror = face::ScanBlob({{}}, true);
  VFD_Models models = VFD_BuiltInModels();
  // The order is frontal, then two pairs of a plain view and its mirror. Here only the frontal
  // place holds a trained cascade.
  models.scan = {frontal, nothing, nothingMirror, nothing, nothingMirror};
  Owned<VFD_Engine> engine;
  // The result struct carries no capacity, so the 5 given here has to match the length of `rects`
  // and `codes`.
  ASSERT_EQ(VFD_InitialFaceEngine(nullptr, engine, 8, 16, 5, models), POK);
  std::array<Rect, 5> rects;
  std::array<int32_t, 5> codes;
  FaceDetResult found{rects.data(), 0, codes.data()};
  const auto detect = [&](const cv::Mat& grey) {
    TestImage image(PIXEL_NV21, grey.cols, grey.rows);
    View_Copy(Over(grey), image.plane(0));
    // NV21 stores V first, so this is V 150 and U 110, the tint that the skin test further down
    // accepts.
    View_Fill(image.plane(1).as<Pixel2>(), Pixel2{150, 110});
    EXPECT_EQ(VFD_StillImageFaceDetection(engine.get(), &image, &found), POK);
    return found.count;
  };
  cv::Mat clouds(480, 640, CV_8U);
  cv::RNG(3).fill(clouds, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(clouds, clouds, {}, 6);
  // The blur flattens the noise, and stretching it to 20 to 230 brings the contrast back.
  cv::normalize(clouds, clouds, 20, 230, cv::NORM_MINMAX);
  EXPECT_EQ(detect(clouds), 0);

  cv::Mat upright(480, 640, CV_8U, 70.0);
  DrawFace(upright, {260, 220}, 120);
  for (int rotation = 1; rotation <= kFaceRotations; ++rotation) {
    ASSERT_EQ(detect(Turned(upright, rotation)), 1) << rotation;
    EXPECT_EQ(codes[0], rotation);
  }
}

/// Scans for three bright blocks in a triangle, and verifies whatever it finds.
class FaceDetector : public testing::Test {
 protected:
  Result create(int mode) {
    return VFD_InitialFaceEngine(nullptr, engine, mode, 16, 2,
                                 {{anything, anything, anythingMirror, anything, anythingMirror},
                                  {triangle, nothing, nothingMirror, nothing, nothingMirror}});
  }

  /// The pattern is 200 pixels wide, around (300, 200) of the upright picture.
  static TestImage Scene(uint32_t format, int rotation, Pixel2 chroma = {128, 128}) {
    cv::Mat upright(480, 640, CV_8U, 30.0);
    for (const cv::Point block : {cv::Point{3, 3}, {13, 3}, {8, 13}})
      upright({cv::Point(200, 100) + 10 * block, cv::Size(40, 40)}) = 220;
    const cv::Mat grey = Turned(upright, rotation);
    TestImage image(format, grey.cols, grey.rows);
    if (format == PIXEL_BGR24) {
      cv::cvtColor(grey, cv::Mat(grey.size(), CV_8UC3, image.pPlane[0], image.i32Pitch[0]), cv::COLOR_GRAY2BGR);
    } else {
      View_Copy(Over(grey), image.plane(0));
      View_Fill(image.plane(1).as<Pixel2>(), chroma);
    }
    return image;
  }

  int detect(const TestImage& image) {
    EXPECT_EQ(VFD_StillImageFaceDetection(engine.get(), &image, &found), POK);
    return found.count;
  }

  // A stage made of this one decision has the threshold 0, so the vote of -1 rejects the window
  // and the vote of 1 lets it pass.
  static constexpr face::Decision kBrighter{1.5 / 324, -1, 1};
  static face::ScanStage Brighter(VFD_Granule lit, VFD_Granule dark) {
    return {0, {face::PointPair({lit, dark}, kBrighter)}};
  }
  // Each stage demands that one block is brighter than a dark spot beside it. The coordinates are
  // those of a 20x20 window, which `Scene` draws ten times as large.
  const face::Blob triangle = face::ScanBlob({Brighter({3, 3, 2}, {8, 8, 2}), Brighter({13, 3, 2}, {8, 3, 2}),
                                              Brighter({8, 13, 2}, {2, 13, 2}), Brighter({8, 13, 2}, {14, 13, 2})},
                                             false);
  const face::Blob nothing = face::ScanBlob({{}}, false), nothingMirror = face::ScanBlob({{}}, true);
  // With no stumps the votes stay at 0, which is above the threshold of -1, so every window
  // passes. There is nothing to mirror, hence the same blob for both.
  const face::Blob anything = face::VerificationBlob({{-1, {}}}, false), anythingMirror = anything;
  Owned<VFD_Engine> engine;
  std::array<Rect, 2> rects;
  std::array<int32_t, 2> codes;
  FaceDetResult found{rects.data(), 0, codes.data()};
};

TEST_F(FaceDetector, FindsThePatternInEveryRotation) {
  ASSERT_EQ(create(8), POK);
  // The upright picture is 640x480. Code 2 is a counter-clockwise turn and gives (200, 640 - 300);
  // code 3 is clockwise and gives (480 - 200, 300); code 4 is upside down and gives (340, 280).
  const Point centres[] = {{300, 200}, {200, 340}, {280, 300}, {340, 280}};
  const uint32_t formats[] = {PIXEL_NV21, PIXEL_BGR24, PIXEL_SP422, PIXEL_NV12};
  for (int rotation = 1; rotation <= kFaceRotations; ++rotation) {
    ASSERT_EQ(detect(Scene(formats[rotation - 1], rotation)), 1) << rotation;
    EXPECT_EQ(codes[0], rotation);
    EXPECT_NEAR((rects[0].left + rects[0].right) / 2, centres[rotation - 1].x, 50);
    EXPECT_NEAR((rects[0].top + rects[0].bottom) / 2, centres[rotation - 1].y, 50);
    EXPECT_NEAR(Rect_Width(rects[0]), 200, 60);
  }
}

TEST_F(FaceDetector, KeepsToSkinAndToItsRotations) {
  ASSERT_EQ(create(2), POK);
  EXPECT_EQ(detect(Scene(PIXEL_NV12, 1, {110, 150})), 1);
  // The same bytes now mean V 110 and U 150, because NV21 swaps the pair, and that is no skin
  // tone.
  EXPECT_EQ(detect(Scene(PIXEL_NV21, 1, {110, 150})), 0);
  // Neutral chroma is accepted by the test above, so what this mode refuses is the upside-down
  // rotation.
  EXPECT_EQ(detect(Scene(PIXEL_NV21, 4)), 0);
}

TEST_F(FaceDetector, SurvivesOddImagesAndWantOfMemory) {
  EXPECT_EQ(VFD_InitialFaceEngine(nullptr, engine, 8, 26, 5), PERR_INVALID_ARG);
  EXPECT_EQ(VFD_InitialFaceEngine(nullptr, engine, 8, 16, 5, {}), PERR_GENERAL);
  for (const int sizeFactor : {1, 9}) {
    ASSERT_EQ(VFD_InitialFaceEngine(nullptr, engine, 8, sizeFactor, 2), POK);
    for (const Size size : {Size{2, 2}, {24, 168}, {100, 704}, {46, 22}, {400, 400}}) {
      for (const uint32_t format : {PIXEL_YUYV, PIXEL_I420, PIXEL_I422H}) {
        // A count left over from an earlier call must be reset even when nothing is found.
        found.count = 1;
        EXPECT_EQ(detect(TestImage(format, size.width, size.height)), 0);
      }
    }
  }
  const TestImage grey(PIXEL_GRAY, 64, 48), scene = Scene(PIXEL_NV21, 1);
  EXPECT_EQ(VFD_StillImageFaceDetection(engine.get(), &grey, &found), PERR_INVALID_ARG);
  engine.reset();
  ExpectAllocationFailuresReported([&]() -> Result {
    // Each attempt has to give its engine back, whether creation or detection fails, so that the
    // next one starts from nothing. The guard stands before the first early return for that
    // reason.
    const ScopeExit release([&] { engine.reset(); });
    RETURN_IF_FAILED(create(3));
    return VFD_StillImageFaceDetection(engine.get(), &scene, &found);
  });
}

}  // namespace
}  // namespace zeph::test
