/*
 * Checks that the setters refuse bad values without touching the engine, and that images handed to
 * them arrive intact or properly resized. Each test works directly on a plain EngineContext and
 * reads its fields afterwards.
 */
#include "engine/drivers/settings.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(EngineSettings, ARefusedValueChangesNothing) {
  EngineContext engine;
  // The calls run in the order listed, before the first check, so the fields below are compared
  // after all the refusals.
  for (const Result result :
       {VLMZPH_SetMaxBlurLevel(&engine, 99), VLMZPH_SetMaxBlurLevel(&engine, 601), VLMZPH_SetVozirevMethod(&engine, -1),
        VLMZPH_SetBlurGamma(&engine, NAN), VLMZPH_SetBlurCurveParam(&engine, 10, 5, 1.0f),
        VLMZPH_SetMinBlurThreshold(&engine, 2.0f, 6.5f), VLMZPH_SetDepthCamParam(&engine, &engine, 7),
        VLMZPH_SetKeepSeg(nullptr, 0)}) {
    EXPECT_EQ(result, PERR_INVALID_ARG);
  }
  EXPECT_EQ(std::tuple(engine.i32MaxBlurLevel, engine.fBlurGamma, engine.i32BlurAmountHigh, engine.fMinBlurLow),
            std::tuple(100, 1.2f, 21, 1.0f));
  // Unlike the setters above, this one replaces values out of range: -1 ends as 3 and 300 as 255.
  EXPECT_EQ(VLMZPH_SetSpotParam(&engine, -1, 300), POK);
  EXPECT_EQ(std::pair(engine.i32SpotA, engine.i32SpotB), std::pair(3, 255));
}

TEST(EngineSettings, ImagesAreCopiedByTheirPitch) {
  EngineContext engine;
  TestImage depth(PIXEL_GRAY16, 9, 4);
  depth.fillRandom(1);
  ASSERT_EQ(VLMZPH_SetDepthFromDepthCam(&engine, &depth), POK);
  EXPECT_TRUE(AreNear(AsCvMat(engine.pDepthCamDepth.as<uint8_t>()), AsCvMat(depth.plane(0))));

  // 71 is stored exactly, 142 is halved with a tolerance of 1, and 100 is refused.
  for (const int side : {71, 142, 100}) {
    TestImage shape(PIXEL_GRAY, side, side);
    shape.fillRandom(side);
    ASSERT_EQ(VLMZPH_SetArtBokehMask(&engine, &shape), side == 100 ? PERR_INVALID_ARG : POK);
    if (side == 100) continue;
    cv::Mat expected;
    cv::resize(AsCvMat(shape.plane(0)), expected, {71, 71});
    EXPECT_TRUE(AreNear(AsCvMat(engine.pBokehShape.view()), expected, side == 71 ? 0 : 1));
  }
}

}  // namespace
}  // namespace zeph::test
