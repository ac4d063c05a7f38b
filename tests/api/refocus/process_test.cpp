#include <opencv2/imgproc.hpp>

#include "api/refocus/output.h"
#include "engine/context/map_record.h"
#include "support/handle.h"
#include "support/platform_hooks.h"
#include "support/stored_picture.h"

namespace zeph::test {
namespace {

constexpr Size kSize{320, 240};
constexpr int32_t kStoredModes[] = {ZEPH_MODE_REFOCUS, ZEPH_MODE_REFOCUS_STRONG};

TestImage Blank(Size size = kSize, uint32_t format = PIXEL_NV21) { return {format, size.width, size.height, 10}; }
bool IsUntouched(const TestImage& image) { return AreEqual(image, Blank(PlaneImage_Size(image), image.u32Format)); }

Result Process(ZephHandle handle, StoredPicture& picture, PlaneImage& destination, int32_t intensity = 60,
               decltype(&VLM_ZEPH_Process) process = VLM_ZEPH_Process) {
  const DisparityData data = picture.data();
  const VozirevParam param = picture.focusOnSubject(intensity);
  return process(handle, &data, &picture.source, &param, &destination);
}

TestImage Rendered(StoredPicture& picture, int32_t mode = ZEPH_MODE_REFOCUS) {
  TestImage result = Blank(PlaneImage_Size(picture.source));
  EXPECT_EQ(Process(Handle(mode), picture, result), POK);
  return result;
}

cv::Mat Luma(const PlaneImage& image) { return AsCvMat(PlaneImage_Plane(image, 0)); }

void AddPerson(StoredPicture& picture) {
  picture.faces = {{32, 19, 48, 35}};
  picture.portrait = picture.map == StoredPicture::kSubjectDepth;
}

class RefocusRoad : public testing::Test {
 protected:
  LogCapture log;  // the engine reports every stage
};

TEST_F(RefocusRoad, KeepsTheSubjectAndBlursTheRest) {
  struct Case {
    const char* name;
    void (*prepare)(ZephHandle, StoredPicture&);
    Size size = kSize, map{80, 60};
  };
  const Case cases[] = {
      {"plain", [](ZephHandle, StoredPicture&) {}},
      {"odd size", [](ZephHandle, StoredPicture&) {}, {331, 247}, {97, 71}},
      {"map at the work size", [](ZephHandle, StoredPicture&) {}, kSize, {160, 120}},
      {"map above the source size", [](ZephHandle, StoredPicture&) {}, kSize, {400, 300}},
      {"unknown scale", [](ZephHandle, StoredPicture& picture) { picture.mapScale = 0; }},
      {"reduced source", [](ZephHandle, StoredPicture& picture) { picture.header.i32MainWidth *= 2; }},
      {"person", [](ZephHandle, StoredPicture& picture) { AddPerson(picture); }},
      {"absurd faces",
       [](ZephHandle, StoredPicture& picture) {
         AddPerson(picture);
         picture.faces = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {40, 40, 41, 41}, {50, 50, 10, 10}};
       }},
      {"scatter path", [](ZephHandle handle, StoredPicture&) { VLM_ZEPH_SetBokehType(handle, 1); }},
      {"depth of field", [](ZephHandle handle, StoredPicture&) { VLM_ZEPH_SetDOFRangeParam(handle, 1, 80); }},
  };
  for (const int32_t mode : kStoredModes) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << test.name << " in mode " << mode);
      StoredPicture picture(test.size, test.map);
      Handle handle(mode);
      test.prepare(handle, picture);
      TestImage result = Blank(test.size);
      ASSERT_EQ(Process(handle, picture, result, 30), POK);
      const cv::Rect core = StoredPicture::CoreIn(test.size), background = StoredPicture::BackgroundIn(test.size);
      EXPECT_TRUE(AreNear(Luma(result)(core), Luma(picture.source)(core), 1));
      EXPECT_LT(TextureOf(result, background), TextureOf(picture.source, background) / 15);
      EXPECT_NEAR(cv::mean(Luma(result)(background))[0], 100, 3);
      EXPECT_TRUE(result.paddingIntact());
    }
  }
}

TEST_F(RefocusRoad, AFlatMapGivesTheExactSourceInEveryMode) {
  for (const int32_t mode :
       {ZEPH_MODE_CAPTURE, ZEPH_MODE_REFOCUS, ZEPH_MODE_CAPTURE_STRONG, ZEPH_MODE_REFOCUS_STRONG}) {
    for (const auto process : {VLM_ZEPH_Process, VLM_ZEPH_ProcessAutoScale}) {
      StoredPicture picture;
      FillRandom(AsView(picture.map), 3, 100, 104);
      Handle handle(mode);
      EngineContext& engine = *handle->hEnhancer;
      if (engine.i32Mode == kEngineDepthAndRefocus)
        VLMZPH_ReadDisparityMapRecord(engine, picture.record(), engine.pMatDisparity);
      TestImage result = Blank();
      EXPECT_EQ(Process(handle, picture, result, 60, process), PERR_NO_REFOCUS) << mode;
      EXPECT_TRUE(AreEqual(result, picture.source)) << mode;
    }
  }
}

TEST_F(RefocusRoad, NoIntensityGivesTheSourceAndYetRefocuses) {
  for (const int32_t mode : kStoredModes) {
    StoredPicture picture;
    TestImage result = Blank();
    const int renders = log.count("SSMS end");
    EXPECT_EQ(Process(Handle(mode), picture, result, 0), POK);
    EXPECT_EQ(log.count("SSMS end"), renders + 1);
    EXPECT_TRUE(AreEqual(result, picture.source));
    EXPECT_EQ(Process(Handle(mode), picture, picture.source, 0), POK);
    EXPECT_TRUE(AreEqual(picture.source, result)) << "in place";
  }
}

TEST_F(RefocusRoad, ThePictureDependsOnNothingButItsInputs) {
  for (const int32_t mode : kStoredModes) {
    StoredPicture picture;
    AddPerson(picture);
    const TestImage expected = Rendered(picture, mode);

    const DirtyMemory dirty(0xE7);
    Handle handle(mode);
    TestImage result = Blank();
    const DisparityData data = picture.data();
    const VozirevParam elsewhere{{-50, 9999}, 100};
    ASSERT_EQ(VLM_ZEPH_Process(handle, &data, &picture.source, &elsewhere, &result), POK);
    EXPECT_FALSE(AreEqual(result, expected));
    ASSERT_EQ(Process(handle, picture, result), POK);
    EXPECT_TRUE(AreEqual(result, expected)) << "after another focus";
    ASSERT_EQ(Process(handle, picture, picture.source), POK);
    EXPECT_TRUE(AreEqual(picture.source, expected)) << "in place";
  }
}

TEST_F(RefocusRoad, KeepsItsFirstMapUntilReset) {
  StoredPicture picture, flat;
  flat.map = 100;
  Handle handle(ZEPH_MODE_REFOCUS);
  TestImage result = Blank();
  ASSERT_EQ(Process(handle, picture, result), POK);
  EXPECT_EQ(Process(handle, flat, result), POK);
  VLM_ZEPH_Reset(handle);
  EXPECT_EQ(Process(handle, flat, result), PERR_NO_REFOCUS);
}

TEST_F(RefocusRoad, ARefusalLeavesTheDestinationAlone) {
  for (const int32_t mode : kStoredModes) {
    Handle handle(mode);
    StoredPicture picture;
    picture.header.rtHDR = {40, 30, 200, 150};
    const VozirevParam param = picture.focusOnSubject(60);
    TestImage result = Blank();
    DisparityData cut = picture.data();
    cut.i32BlobDataSize -= 1;
    EXPECT_EQ(VLM_ZEPH_Process(handle, &cut, &picture.source, &param, &result), PERR_INVALID_ARG);
    EXPECT_EQ(VLM_ZEPH_Process(handle, nullptr, &picture.source, &param, &result), PERR_INVALID_ARG);
    EXPECT_EQ(VLM_ZEPH_ProcessAutoScale(handle, &cut, &picture.source, nullptr, &result), PERR_INVALID_ARG);
    EXPECT_EQ(Process(Handle(mode - 1), picture, result), PERR_BAD_STATE) << "no depth computed";

    picture.header.rtHDR = {};
    TestImage smaller = Blank({160, 120}), tiny = Blank({4, 4}), colour = Blank(kSize, PIXEL_BGR24);
    EXPECT_EQ(Process(handle, picture, smaller), PERR_INVALID_ARG);
    EXPECT_EQ(Process(handle, picture, tiny, 60, VLM_ZEPH_ProcessAutoScale), PERR_INVALID_ARG);
    EXPECT_EQ(Process(handle, picture, colour, 60, VLM_ZEPH_ProcessAutoScale), PERR_UNSUPPORTED);
    picture.source.pPlane[1] = nullptr;
    EXPECT_EQ(Process(handle, picture, result), PERR_INVALID_ARG);
    for (const TestImage* image : {&result, &smaller, &tiny, &colour}) EXPECT_TRUE(IsUntouched(*image));
  }
}

TEST_F(RefocusRoad, WithoutMemoryTheDestinationIsUntouchedOrTheSource) {
  for (const int32_t mode : kStoredModes) {
    StoredPicture picture({96, 72}, {40, 30});
    picture.faces = {{16, 10, 24, 18}};
    picture.portrait = picture.map == StoredPicture::kSubjectDepth;
    if (mode == ZEPH_MODE_REFOCUS_STRONG) picture.header.rtHDR = {8, 6, 88, 66};
    Handle handle(mode);
    handle->hEnhancer->pPoolBands.reset();  // each band would repeat the same allocations
    ExpectAllocationFailuresSurvived([&] {
      TestImage result = Blank({96, 72});
      const Result code = Process(handle, picture, result, 5);
      if (code != POK) {
        EXPECT_EQ(code, PERR_NO_MEMORY);
        EXPECT_TRUE(IsUntouched(result) || AreEqual(result, picture.source));
      }
      VLM_ZEPH_Reset(handle);
      handle->stVozirevOut.reset();
      return code;
    });
  }
}

TEST_F(RefocusRoad, AutoScaleResizesTheRenderedPicture) {
  StoredPicture picture;
  const TestImage expected = Rendered(picture);
  TestImage doubled = Blank({640, 480});
  ASSERT_EQ(Process(Handle(ZEPH_MODE_REFOCUS), picture, doubled, 60, VLM_ZEPH_ProcessAutoScale), POK);
  cv::Mat luma, chroma;
  cv::resize(Luma(doubled), luma, {320, 240}, 0, 0, cv::INTER_NEAREST);
  cv::resize(AsCvMat(doubled.plane(1).as<Pixel2>()), chroma, {160, 120}, 0, 0, cv::INTER_NEAREST);
  EXPECT_TRUE(AreNear(luma, Luma(expected)));
  EXPECT_TRUE(AreNear(chroma, AsCvMat(expected.plane(1).as<Pixel2>())));
}

TEST_F(RefocusRoad, CropsToTheRectangleOfTheBlob) {
  struct Case {
    Rect stored;
    int32_t capturedWidth;
    Point corner;
  };
  const Case cases[] = {{{40, 30, 200, 150}, 320, {40, 30}},
                        {{40, 30, 200, 230}, 320, {40, 30}},  // too tall
                        {{80, 60, 400, 300}, 640, {40, 30}},  // for a picture twice as large
                        {{160, 120, 9000, INT32_MAX}, 320, {160, 120}}};
  for (const int32_t processMode : {0, 1}) {
    for (const Case& test : cases) {
      StoredPicture picture;
      picture.header.i32MainWidth = test.capturedWidth;
      const TestImage rendered = Rendered(picture);
      const TestImage& whole = processMode ? picture.source : rendered;
      picture.header.rtHDR = test.stored;
      Handle handle(ZEPH_MODE_REFOCUS);
      VLM_ZEPH_SetProcessMode(handle, processMode);
      TestImage result = Blank({160, 120});
      ASSERT_EQ(Process(handle, picture, result), POK);
      const auto [x, y] = test.corner;
      EXPECT_TRUE(AreNear(Luma(result), Luma(whole)({x, y, 160, 120})));
      EXPECT_TRUE(AreNear(AsCvMat(result.plane(1)), AsCvMat(whole.plane(1))({x, y / 2, 160, 60})));
    }
  }
  EXPECT_EQ(ZEPH_FitRectToAspect({0, 0, 400, 200}, {4, 3}), (Rect{0, 0, 264, 200}));
}

TEST_F(RefocusRoad, AUselessRectangleLeavesThePictureUncropped) {
  StoredPicture picture;
  const TestImage expected = Rendered(picture);
  for (const Rect& rect : {Rect{200, 150, 40, 30}, Rect{400, 0, 500, 100}, Rect{10, 10, 13, 13}}) {
    picture.header.rtHDR = rect;
    TestImage result = Blank();
    EXPECT_EQ(Process(Handle(ZEPH_MODE_REFOCUS), picture, result), PERR_INVALID_ARG);
    EXPECT_TRUE(AreEqual(result, expected));
  }
}

TEST_F(RefocusRoad, TheProcessModeNeedsNoBlob) {
  StoredPicture picture;
  Handle handle(ZEPH_MODE_REFOCUS);
  VLM_ZEPH_SetProcessMode(handle, 1);
  const VozirevParam param = picture.focusOnSubject(60);
  TestImage result = Blank(), otherOrder = Blank(kSize, PIXEL_NV12);
  EXPECT_EQ(VLM_ZEPH_Process(handle, nullptr, &picture.source, &param, &result), POK);
  EXPECT_TRUE(AreEqual(result, picture.source));
  EXPECT_EQ(VLM_ZEPH_Process(handle, nullptr, &picture.source, &param, &otherOrder), PERR_UNSUPPORTED);
  EXPECT_TRUE(IsUntouched(otherOrder));
}

}  // namespace
}  // namespace zeph::test
