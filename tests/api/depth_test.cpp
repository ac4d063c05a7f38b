// Depth through the exported functions.
#include "api/depth.h"

#include <opencv2/imgproc.hpp>

#include "api/blob/disparity_blob.h"
#include "engine/context/map_record.h"
#include "support/calibration_blob.h"
#include "support/drawn_face.h"
#include "support/handle.h"
#include "support/no_opencl.h"
#include "support/painted_model.h"
#include "support/platform_hooks.h"
#include "support/scene_renderer.h"
#include "support/temporary_folder.h"

namespace zeph::test {
namespace {

constexpr Size kSmallFrame{480, 360};
// Large enough for the map to be made at half size, 560 x 420, while the map of kSmallFrame keeps
// the frame's size.
constexpr Size kHalvedFrame{1120, 840};

// The captured and the cropped size are the same, so neither cropping nor scaling comes into play.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void SetUpCameras(ZephHandle handle, Size size, int degree) {
  const CameraImageInfo crops{size.width, size.height, size.width, size.height};
  std::vector<uint8_t> blob = CalibrationBlob(IdealPair(size, degree));
  const CalibrationData calibration{blob.data(), static_cast<int32_t>(blob.size())};
  ASSERT_EQ(VLM_ZEPH_SetCameraImageInfo(handle, &crops), POK);
  ASSERT_EQ(VLM_ZEPH_SetCaliData(handle, &calibration), POK);
}

Result Capture(ZephHandle handle, const StereoFrames& frames, const FaceInfo& faces) {
  return VLM_ZEPH_CalcDisparityData(handle, &frames.main, &frames.aux, &faces);
}

// The clone detaches the map from the memory behind the handle's blob, so that a test can compare
// it with the map of a later capture.
cv::Mat LevelsOf(ZephHandle handle) {
  DisparityData data{};
  EXPECT_EQ(VLM_ZEPH_GetDisparityData(handle, &data), POK);
  return AsCvMat(PlaneImage_Plane(data.stDepthImage, 0)).clone();
}

/// The share of the map that is within one and a half of its pixels of the truth.
double ShareCorrect(ZephHandle handle, const StereoScene& scene) {
  const cv::Mat levels = LevelsOf(handle);
  const EngineContext& engine = *handle->hEnhancer;
  cv::Mat found;
  // Levels fall as disparity rises: level 0 stands for scale - offset and 255 for -offset. With a
  // scale of 51 and an offset of 10, level 100 is 41 - 20 = 21 map pixels.
  levels.convertTo(found, CV_32F, -engine.i32MapScale / 255.0, engine.i32MapScale - engine.i32MapOffset);
  // The scene's disparities are in pixels of the frame and are brought to those of the map: 20 in
  // a frame 1120 wide are 10 in a map 560 wide.
  const cv::Mat truth = scene.disparityMap({levels.cols, levels.rows}) * levels.cols / scene.size.width;
  return cv::countNonZero(cv::abs(found - truth) < 1.5) / static_cast<double>(levels.total());
}

StereoScene ColouredCards(Size size, int degree) {
  StereoScene scene = CardScene(size, degree);
  // Each card gets a U of its own, 130, 145, 160 and so on; index 8, with 250, is the last that
  // fits a byte. The last card's value is then replaced by the person's.
  for (size_t i = 0; i < scene.cards.size(); ++i) scene.cards[i].u = static_cast<uint8_t>(130 + 15 * i);
  scene.cards.back().u = kPersonU;
  scene.cards.back().v = kPersonV;
  return scene;
}

TEST(Depth, RecoversAKnownSceneInEveryDirection) {
  // Four directions along the axes and two oblique ones. The turn of 180 degrees also covers the
  // other chroma order, NV12.
  for (const int degree : {0, 90, 180, 270, 30, 135}) {
    SCOPED_TRACE(degree);
    StereoScene scene = ColouredCards(kHalvedFrame, degree);
    scene.format = degree == 180 ? PIXEL_NV12 : PIXEL_NV21;
    const Handle handle;
    SetUpCameras(handle, scene.size, degree);
    ASSERT_EQ(Capture(handle, RenderStereoScene(scene), {degree}), POK);
    EXPECT_EQ(LevelsOf(handle).size(), cv::Size(560, 420));
    EXPECT_GT(ShareCorrect(handle, scene), 0.9);
  }
}

/// A depth camera in the main camera's place, with a quarter of its resolution.
void SetUpDepthCamera(ZephHandle handle, Size size, Size depth) {
  const CalibratedCamera main = IdealPair(size).main;
  const float share = static_cast<float>(depth.width) / static_cast<float>(size.width);
  std::array<float, 128> record{};
  // The depth camera's focal lengths and centre go to entries 19 to 22 in its own pixels, so they
  // are scaled. Entries 29 to 34 hold its size and the main camera's values unscaled, and 41 and
  // 42 the main size. The integers become floats as they are copied, and the other entries stay 0.
  std::ranges::copy(std::array{main.fx * share, main.fy * share, main.cx * share, main.cy * share}, &record[19]);
  std::ranges::copy(std::array<int, 6>{depth.width, depth.height, main.fx, main.fy, main.cx, main.cy}, &record[29]);
  std::ranges::copy(std::array{size.width, size.height}, &record[41]);
  const CameraCalibration calibration{record.data(), sizeof record, ZEPH_CAMERA_DEPTH};
  const CameraCropInfo crop{size.width, size.height, depth.width, depth.height, ZEPH_CAMERA_DEPTH};
  const MultiCalibrationData calibrations{1, {&calibration}};
  const MultiCameraImageInfo crops{1, {&crop}};
  ASSERT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &calibrations), POK);
  ASSERT_EQ(VLM_ZEPH_SetMultiCameraImageInfo(handle, &crops), POK);
}

TEST(Depth, ADepthCameraDecidesWhereThereIsNoTextureAndIsDoneWithoutWhenItCannotBeAligned) {
  constexpr Size kDepthSize{280, 210};
  for (const int degree : {0, 90}) {
    SCOPED_TRACE(degree);
    const StereoScene scene = CardScene(kHalvedFrame, degree);
    const StereoFrames frames = RenderStereoScene(scene);
    // A hole in the nearest card, too flat to match, through which the depth camera sees something farther.
    const cv::Rect patch(480, 340, 160, 160), inMap(260, 190, 40, 40);
    constexpr float kPatchDisparity = 20;
    AsCvMat(frames.main.plane(0))(patch) = 128;
    // The chroma plane has half the resolution, so the patch of 160 x 160 at (480, 340) is 80 x 80
    // at (240, 170) there.
    AsCvMat(frames.main.plane(1).as<Pixel2>())({patch.tl() / 2, patch.size() / 2}) = cv::Scalar::all(128);
    // In the other view the hole is shifted by the disparity at the patch's centre, (560, 420).
    // The union of both places is flattened, so that no texture is left there to match.
    AsCvMat(frames.aux.plane(0))(patch | (patch + cv::Point(scene.toAux({560, 420}) - cv::Point2d(560, 420)))) = 128;
    cv::Mat disparities = scene.disparityMap(kDepthSize);
    // The depth camera's map has a quarter of the resolution: the patch is 40 x 40 at (120, 85).
    disparities({patch.tl() / 4, patch.size() / 4}) = kPatchDisparity;

    const TestImage depth(PIXEL_GRAY16, kDepthSize.width, kDepthSize.height),
        ir(PIXEL_GRAY16, kDepthSize.width, kDepthSize.height);
    // Distance is focal length times baseline over disparity, with a baseline of 20. Adding 0xE000
    // sets the top three bits, which stays within 16 bits only for distances below 8192.
    const cv::Mat distances = IdealPair(scene.size).main.fx * 20.0 / disparities + 0xE000;
    // The temporary matrix is a header over the image's own memory. Since its size and type
    // already match, convertTo writes into the image instead of allocating.
    distances.convertTo(cv::Mat(distances.size(), CV_16U, depth.pPlane[0], depth.i32Pitch[0]), CV_16U);
    View_Fill(ir.plane(0).as<uint16_t>(), 90);
    const TestImage wrongFormat(PIXEL_GRAY, kDepthSize.width, kDepthSize.height);

    const Handle handle;
    SetUpCameras(handle, scene.size, degree);
    SetUpDepthCamera(handle, scene.size, kDepthSize);
    // The list always points to three images and `count` says how many of them take part: 1 is the
    // colour image alone, 2 adds the depth and 3 the infrared.
    const auto capture = [&](const PlaneImage& depthImage, int count) {
      const AuxImage images[] = {
          {ZEPH_IMAGE_COLOR, &frames.aux}, {ZEPH_IMAGE_DEPTH, &depthImage}, {ZEPH_IMAGE_IR, &ir}};
      const AuxImageList list{count, {&images[0], &images[1], &images[2]}};
      const FaceInfo faces{degree};
      EXPECT_EQ(VLM_ZEPH_CalcMultiDisparityData(handle, &frames.main, &list, &faces), POK);
      return LevelsOf(handle);
    };
    // Takes the mean over the inner 40 x 40 map pixels of the patch, 20 in from its edges, so that
    // blurred borders do not count. The level is turned back into a disparity as in ShareCorrect;
    // the depth camera's 20 frame pixels are 10 here.
    const auto patchError = [&](const cv::Mat& levels) {
      const EngineContext& engine = *handle->hEnhancer;
      return std::abs((1 - cv::mean(levels(inMap))[0] / 255) * engine.i32MapScale - engine.i32MapOffset -
                      kPatchDisparity / 2);
    };
    // Stereo alone must get the patch wrong, or the small error expected below would prove nothing
    // about the depth camera.
    EXPECT_GT(patchError(capture(depth, 1)), 3);
    for (const int count : {2, 3}) {
      EXPECT_LT(patchError(capture(depth, count)), 1) << count;
      // The truth used by ShareCorrect does not know the hole, so the patch counts against a map
      // that follows the depth camera. It is 25600 of 940800 pixels, or 2.7 %, hence the lower
      // bound of 0.85.
      EXPECT_GT(ShareCorrect(handle, scene), 0.85);
    }
    // A depth image in 8 bits cannot be aligned. The capture still succeeds, but the patch is as
    // wrong as without the camera, so the depth of the capture before is not used again either.
    EXPECT_GT(patchError(capture(wrongFormat, 2)), 3);
    EXPECT_GT(ShareCorrect(handle, scene), 0.85);
  }
}

TEST(Depth, ARefusedCaptureLeavesTheDepthCameraAsItWas) {
  constexpr Size kDepthSize{120, 90};
  const StereoFrames frames = RenderStereoScene(ColouredCards(kSmallFrame, 0));
  const TestImage depth(PIXEL_GRAY16, kDepthSize.width, kDepthSize.height),
      ir(PIXEL_GRAY16, kDepthSize.width, kDepthSize.height), otherIr(PIXEL_GRAY16, kDepthSize.width, kDepthSize.height);
  View_Fill(depth.plane(0).as<uint16_t>(), 0xE800);
  View_Fill(ir.plane(0).as<uint16_t>(), 90);
  View_Fill(otherIr.plane(0).as<uint16_t>(), 40);
  const TestImage unalignable(PIXEL_GRAY, kDepthSize.width, kDepthSize.height);
  // A copy of the descriptor over the same pixels, in which only the format differs from the main
  // image's.
  PlaneImage otherLayout = frames.aux;
  otherLayout.u32Format = PIXEL_NV12;
  const FaceInfo faces{0};

  const Handle handle;
  SetUpCameras(handle, kSmallFrame, 0);
  SetUpDepthCamera(handle, kSmallFrame, kDepthSize);
  const auto capture = [&](const PlaneImage* aux, const PlaneImage& depthImage, const PlaneImage& irImage,
                           const FaceInfo* faceInfo) {
    const AuxImage images[] = {{ZEPH_IMAGE_COLOR, aux}, {ZEPH_IMAGE_DEPTH, &depthImage}, {ZEPH_IMAGE_IR, &irImage}};
    const AuxImageList list{3, {&images[0], &images[1], &images[2]}};
    return VLM_ZEPH_CalcMultiDisparityData(handle, &frames.main, &list, faceInfo);
  };
  ASSERT_EQ(capture(&frames.aux, depth, ir, &faces), POK);
  ASSERT_TRUE(handle->bDepthCamUsed);
  // Cloned, as the handle's own images could be overwritten by the calls below.
  const cv::Mat aligned = AsCvMat(PlaneImage_Plane(handle->stTofImage, 0).as<uint16_t>()).clone();
  const cv::Mat alignedIr = AsCvMat(PlaneImage_Plane(handle->stIRImage, 0).as<uint16_t>()).clone();

  // No face record, a pair of two layouts, no colour image.
  for (const auto& [aux, faceInfo] : std::initializer_list<std::pair<const PlaneImage*, const FaceInfo*>>{
           {&frames.aux, nullptr}, {&otherLayout, &faces}, {nullptr, &faces}}) {
    // Each refused call also brings a depth image that cannot be aligned and an infrared image of
    // 40 instead of 90. Had either been taken in before the arguments were checked, the flag or
    // the stored images would have changed.
    EXPECT_EQ(capture(aux, unalignable, otherIr, faceInfo), PERR_INVALID_ARG);
    EXPECT_TRUE(handle->bDepthCamUsed);
    EXPECT_TRUE(AreNear(AsCvMat(PlaneImage_Plane(handle->stTofImage, 0).as<uint16_t>()), aligned));
    EXPECT_TRUE(AreNear(AsCvMat(PlaneImage_Plane(handle->stIRImage, 0).as<uint16_t>()), alignedIr));
  }
}

TEST(Depth, EarlierCapturesLeaveNoTrace) {
  const StereoScene scene = ColouredCards(kSmallFrame, 270), larger = ColouredCards({600, 450}, 270);
  const StereoFrames frames = RenderStereoScene(scene);
  const Handle handle;
  SetUpCameras(handle, scene.size, 270);
  // The lambda keeps the first map it sees, so it is mutable. The first call compares that map
  // with itself, and every later call must reproduce it.
  auto expectSameMap = [&, first = cv::Mat()]() mutable {
    // The fill differs between the first run and the later ones, so a map that depended on what
    // memory held before would come out different.
    const DirtyMemory dirty(first.empty() ? 0x00 : 0xFF);
    ASSERT_EQ(Capture(handle, frames, {270}), POK);
    if (first.empty()) first = LevelsOf(handle);
    EXPECT_TRUE(AreNear(LevelsOf(handle), first));
  };
  expectSameMap();
  expectSameMap();
  ASSERT_EQ(Capture(handle, frames, {-90}), POK);  // the same direction, through the diagonal driver
  EXPECT_GT(ShareCorrect(handle, scene), 0.9);
  expectSameMap();
  // A larger frame in between needs buffers of other sizes; going back to the small one must not
  // pick up anything from them.
  ASSERT_EQ(Capture(handle, RenderStereoScene(larger), {270}), POK);
  EXPECT_GT(ShareCorrect(handle, larger), 0.9);
  expectSameMap();
}

TEST(Depth, TheTuningOverridesMaySetTheDisparitySize) {
  const StereoFrames frames = RenderStereoScene(ColouredCards(kSmallFrame, 0));
  // The configured size counts only when the overrides are enabled and it has the frame's aspect:
  // 240 x 180 is 480 x 360 halved, while 240 x 100 is ignored and the map keeps its usual size.
  for (const auto& [enabled, configured, expected] : {std::tuple{true, Size{240, 180}, Size{240, 180}},
                                                      {false, Size{240, 180}, kSmallFrame},
                                                      {true, Size{240, 100}, kSmallFrame}}) {  // not its aspect
    SCOPED_TRACE(testing::Message() << configured.width << " x " << configured.height << ", enabled " << enabled);
    const Handle handle;
    handle->m_IQConfig = {.bEnable = enabled, .bSetDispResolution = true, .dispResolution = configured};
    SetUpCameras(handle, kSmallFrame, 0);
    ASSERT_EQ(Capture(handle, frames, {0}), POK);
    EXPECT_EQ(Size(LevelsOf(handle).cols, LevelsOf(handle).rows), expected);
  }
}

TEST(Depth, RefusesBadInputAndMissingSetUp) {
  const StereoFrames frames = RenderStereoScene(ColouredCards(kSmallFrame, 0));
  const FaceInfo noFaces{};
  const Handle handle, refocusOnly(ZEPH_MODE_REFOCUS);
  EXPECT_EQ(Capture(handle, frames, noFaces), PERR_GENERAL);
  const CameraImageInfo crops{480, 360, 480, 360};
  // The image sizes without a calibration are not enough either.
  VLM_ZEPH_SetCameraImageInfo(handle, &crops);
  EXPECT_EQ(Capture(handle, frames, noFaces), PERR_GENERAL);
  SetUpCameras(handle, kSmallFrame, 0);
  SetUpCameras(refocusOnly, kSmallFrame, 0);
  // This handle has the same set-up as the other, so it is its mode that the capture refuses.
  EXPECT_EQ(Capture(refocusOnly, frames, noFaces), PERR_BAD_STATE);

  EXPECT_EQ(Capture(nullptr, frames, noFaces), PERR_INVALID_ARG);
  EXPECT_EQ(VLM_ZEPH_CalcDisparityData(handle, &frames.main, &frames.aux, nullptr), PERR_INVALID_ARG);
  using Damage = void (*)(PlaneImage&);
  // Another format than its partner's, a missing chroma plane, a negative height, and a chroma
  // pitch of 100 bytes for rows of 480. Each is tried on the main and on the auxiliary image, with
  // the other one intact.
  for (const Damage damage : std::initializer_list<Damage>{[](PlaneImage& image) { image.u32Format = PIXEL_NV12; },
                                                           [](PlaneImage& image) { image.pPlane[1] = nullptr; },
                                                           [](PlaneImage& image) { image.i32Height = -2; },
                                                           [](PlaneImage& image) { image.i32Pitch[1] = 100; }}) {
    PlaneImage bad = frames.main;
    damage(bad);
    EXPECT_EQ(VLM_ZEPH_CalcDisparityData(handle, &bad, &frames.aux, &noFaces), PERR_INVALID_ARG);
    EXPECT_EQ(VLM_ZEPH_CalcDisparityData(handle, &frames.main, &bad, &noFaces), PERR_INVALID_ARG);
  }
  // Three faces are announced without any arrays; this counts as a capture without faces and not
  // as an error.
  EXPECT_EQ(Capture(handle, frames, {0, nullptr, nullptr, 3}), POK);
  // Images too small to match must fail with an error, both in a direction along an axis and in an
  // oblique one.
  for (const Size size : {Size{1, 1}, {2, 2}, {33, 17}, {200, 3}}) {
    TestImage tiny(PIXEL_NV21, size.width, size.height);
    for (const FaceInfo info : {FaceInfo{0}, FaceInfo{45}})
      EXPECT_NE(VLM_ZEPH_CalcDisparityData(handle, &tiny, &tiny, &info), POK);
  }
  // After all the refusals the same handle still does a proper capture.
  EXPECT_EQ(Capture(handle, frames, noFaces), POK);
}

TEST(Depth, OnlyACaptureWithAFaceNeedsOpenCl) {
  const StereoFrames frames = RenderStereoScene(ColouredCards(kSmallFrame, 0));
  const Rect face{200, 100, 280, 180};
  const int32_t upright = 1;
  // The handle is made inside, so that in the second call it is also set up without a driver. The
  // capture without a face comes after the one with a face and must succeed even when that one has
  // failed.
  const auto captureBoth = [&] {
    const Handle handle;
    SetUpCameras(handle, kSmallFrame, 0);
    const Result withFace = Capture(handle, frames, {0, &face, &upright, 1});
    EXPECT_EQ(Capture(handle, frames, {0}), POK);
    return withFace;
  };
  EXPECT_EQ(captureBoth(), POK);
  const NoOpenClDriver noDriver;
  EXPECT_EQ(captureBoth(), -1);
}

TEST(Depth, TheCallersOrientationStandsWhereAFoundFaceLiesOnTheCallersFace) {
  constexpr Size kFrame{640, 480};
  StereoFrames frames = RenderStereoScene(ColouredCards(kFrame, 0));
  for (const TestImage* image : {&frames.main, &frames.aux}) {  // upside down, on skin, in front of the cards
    // The image is turned, drawn on and turned back with the same code, which works because a half
    // turn undoes itself.
    cv::Mat turned = Turned(AsCvMat(image->plane(0)), 4);
    DrawFace(turned, {320, 240}, 120);
    Turned(turned, 4).copyTo(AsCvMat(image->plane(0)));
    // In luma pixels this is 160 x 160 at (240, 160), centred on the face at (320, 240).
    AsCvMat(image->plane(1).as<Pixel2>())(cv::Rect(120, 80, 80, 80)) = cv::Scalar(150, 110);
  }
  // The caller says upright although the face is drawn upside down, so an orientation of 1 is the
  // caller's and 4 the detector's.
  const int32_t uprightCode = 1;

  // The face is found at about (248, 174, 392, 318). Given faces: each centre inside the other, only the given one's
  // inside the found face, only the found one's inside the given face, neither.
  for (const auto& [given, expected] : {std::pair{Rect{250, 150, 390, 330}, 1},
                                        {Rect{270, 200, 300, 230}, 1},
                                        {Rect{220, 200, 636, 476}, 1},
                                        {Rect{10, 10, 90, 90}, 4}}) {
    // The found face's centre is (320, 246). The second given face has its centre at (285, 215),
    // within the found one; the third has it at (428, 338), outside, but contains the found
    // centre. Either is enough to keep the caller's orientation.
    SCOPED_TRACE(testing::Message() << given.left << ", " << given.top);
    const Handle handle;
    SetUpCameras(handle, kFrame, 0);
    ASSERT_EQ(Capture(handle, frames, {0, &given, &uprightCode, 1}), POK);
    const EngineContext& engine = *handle->hEnhancer;
    ASSERT_EQ(engine.i32FaceNum, 1);
    // The position is that of the found face in every row, even where the given one lies in a
    // corner; only the orientation may come from the caller.
    EXPECT_NEAR((engine.arcFace[0].left + engine.arcFace[0].right) / 2, 320, 30);
    EXPECT_EQ(engine.ai32FaceOrient[0], expected);

    DisparityData data{};
    ASSERT_EQ(VLM_ZEPH_GetDisparityData(handle, &data), POK);
    Buffer<uint8_t> record;
    // The orientation must also be in the record inside the returned blob, not just in the engine
    // that made it.
    ASSERT_EQ(ZEPH_ExtractBlobMap(ZEPH_ParseBlobHeader(data), data, record), POK);
    const std::optional<DisparityMapRecord> stored = DisparityMapRecord_Parse(std::span(record.data(), record.size()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->faceOrients[0], expected);
  }
}

TEST(Depth, FacesAreFilteredAndDoNotOutliveTheirCapture) {
  const StereoFrames frames = RenderStereoScene(ColouredCards(kSmallFrame, 0));
  const Handle handle;
  SetUpCameras(handle, kSmallFrame, 0);
  EngineContext& engine = *handle->hEnhancer;
  engine.pPortraitSegNet->forward = ScoreRedPixels;
  // Besides the first, these are a rectangle that starts left of the image, one whose corners are
  // swapped, and one whose width overflows 32 bits.
  std::vector<Rect> faces{{400, 10, 480, 90}, {-1, 0, 50, 50}, {90, 90, 20, 20}, {INT32_MIN, 0, INT32_MAX, 9}};
  for (int i = 0; i < 6; ++i) faces.push_back({50 * i, 0, 50 * i + 40 + i, 40});
  const std::vector<int32_t> codes(faces.size(), 77);
  // The count says 1000, but the arrays hold ten entries; reading has to stop at a limit of its
  // own and not at the count.
  ASSERT_EQ(Capture(handle, frames, {0, faces.data(), codes.data(), 1000}), POK);
  EXPECT_EQ(engine.i32FaceNum, 5);
  // Index 8 is the rectangle made with i = 4, {200, 0, 244, 40}.
  EXPECT_EQ(engine.arcFace[0], faces[8]);
  EXPECT_TRUE(handle->bSmallFace);
  EXPECT_FALSE(engine.pMatPortraitMask.empty());

  // A negative count means no faces, and everything that the capture before derived from its faces
  // must be gone.
  ASSERT_EQ(Capture(handle, frames, {0, faces.data(), codes.data(), -1}), POK);
  EXPECT_EQ(engine.i32FaceNum, 0);
  EXPECT_FALSE(handle->bSmallFace);
  EXPECT_TRUE(engine.pMatPortraitMask.empty());

  const TemporaryFolder folder;
  // The internal entry point takes the session itself and a folder, and leaves files in that
  // folder.
  ASSERT_EQ(VLM_ZEPH_CalcDisparityData_Inter(*handle.operator->(), frames.main, frames.aux, folder.path()), POK);
  EXPECT_FALSE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace zeph::test
