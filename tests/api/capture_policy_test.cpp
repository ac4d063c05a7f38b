/*
 * Checks how a blob's header, the handle's mode and its switches become the engine's settings for
 * a refocus: the blur's strength and method, the grain and the bokeh shape. Apply runs the policy
 * on a fixed output frame and returns the scaled intensity; the tests read the rest from the
 * engine context.
 */
#include "api/capture_policy.h"

#include "support/handle.h"
#include "support/images.h"
#include "support/platform_hooks.h"
#include "support/temporary_folder.h"

namespace zeph::test {
namespace {

// The frame is always 2000 wide, so the header's captured width sets the scale: in mode 1 an
// intensity of 50 becomes 30 from a 2000 wide capture and 15 from a 4000 wide one.
int32_t Apply(ZephHandle handle, const DisparityBlobHeader& header, int32_t intensity = 50) {
  VozirevParam param{{}, intensity};
  ZEPH_ApplyCaptureParam(*handle, header, param, {PIXEL_NV21, 2000, 1500});
  return param.lBlurIntensity;
}

// The last rows sit on both sides of each edge of the strong modes' bands.
TEST(CapturePolicy, ScalesTheIntensity) {
  // The strength is not monotonic across an edge: in mode 3, 14 gives 120 and 15 gives 96. A small
  // face weakens it, to 120 for 90, where 86 without one gives 516. INT32_MAX must come back as it
  // is, without overflow.
  const struct {
    int32_t mode, effect, smallFace, capturedWidth, asked, expected, path;
  } cases[] = {{1, 0, 0, 2000, 50, 30, 2},   {1, 0, 0, 2000, 100, 70, 2},
               {1, 0, 0, 4000, 50, 15, 2},   {3, 0, 0, 2000, 10, 85, 1},
               {4, 0, 0, 2000, 100, 600, 1}, {4, 0, 0, 2000, 101, 227, 1},
               {3, 0, 1, 2000, 90, 120, 1},  {2, 4, 0, 2000, 90, 16, 2},
               {3, 2, 0, 2000, 50, 20, 1},   {3, 0, 0, 2000, INT32_MAX, INT32_MAX, 1},
               {3, 0, 0, 2000, 14, 120, 1},  {3, 0, 0, 2000, 15, 96, 1},
               {3, 0, 0, 2000, 28, 180, 1},  {3, 0, 0, 2000, 29, 165, 1},
               {3, 0, 0, 2000, 42, 240, 1},  {3, 0, 0, 2000, 43, 230, 1},
               {3, 0, 0, 2000, 70, 375, 1},  {3, 0, 0, 2000, 71, 375, 1},
               {3, 0, 0, 2000, 85, 450, 1},  {3, 0, 0, 2000, 86, 516, 1}};
  for (const auto& row : cases) {
    // A new handle for each row, so that no setting carries over.
    const Handle handle(row.mode);
    handle->i32EffectMode = row.effect;
    EXPECT_EQ(Apply(handle, {.i32MainWidth = row.capturedWidth, .bSmallFace = row.smallFace}, row.asked), row.expected);
    EXPECT_EQ(handle->hEnhancer->i32VozirevMethod, row.path);
    EXPECT_EQ(handle->hEnhancer->i32BlurGain, row.effect == ZEPH_EFFECT_ZOOM ? 1 : 9);
  }
}

TEST(CapturePolicy, GrainFollowsTheBlobsIso) {
  const Handle handle(ZEPH_MODE_REFOCUS);
  const EngineContext& engine = *handle->hEnhancer;
  Apply(handle, {.bNoiseOn = 1, .mISO = 1000});
  EXPECT_EQ(std::tuple(engine.i32NoiseMode, engine.i32NoiseK, engine.fNoiseS), std::tuple(2, 1, 3.5f));
  Apply(handle, {.mISO = 1000});
  EXPECT_EQ(engine.i32NoiseMode, 0);
  // The next header has its noise flag off, so the grain can come only from this switch.
  VLM_ZEPH_SetNoiseOnOff(handle, 1);
  Apply(handle, {.mISO = 800, .mDeviceMode = 1});
  EXPECT_EQ(std::tuple(engine.i32NoiseMode, engine.i32NoiseK, engine.fNoiseS), std::tuple(2, 0, 2.0f));
}

TEST(ArtBokeh, TheShapeAndItsTurnReachTheEngine) {
  const Handle handle(ZEPH_MODE_REFOCUS);
  TestImage shape(PIXEL_GRAY, 71, 71);
  shape.fillRandom(1);
  // Fails the first call only; the same call then succeeds on the same handle.
  PMem_FailAfter(0);
  EXPECT_EQ(VLM_ZEPH_SetArtBokehMask(handle, &shape), PERR_NO_MEMORY);
  EXPECT_EQ(VLM_ZEPH_SetArtBokehMask(handle, &shape), POK);
  // Turns wrap modulo 4, so -1 reaches the engine as 3.
  EXPECT_EQ(VLM_ZEPH_SetArtBokehDegree(handle, -1), POK);
  handle->m_IQConfig.nVozirevEffectMode = kArtBokehVariant;
  Apply(handle, {});
  EXPECT_EQ(handle->hEnhancer->i32BokehShapeRotation, 3);
  EXPECT_TRUE(AreNear(AsCvMat(handle->hEnhancer->pBokehShape.view()), AsCvMat(shape.plane(0))));
}

TEST(ArtBokeh, TheTuningOverrideReadsAFile) {
  const Handle handle(ZEPH_MODE_REFOCUS);
  const TemporaryFolder folder;
  const TestImage ignored(PIXEL_GRAY, 71, 71);
  handle->m_IQConfig = {.bEnable = true, .bokehMaskSize = {3, 2}};
  // copy() adds no terminator; the zeroed rest of the array ends the path.
  folder.pathOf("shape").copy(handle->m_IQConfig.szBokehMaskPath.data(), 1023);
  folder.write("shape", "abcdef");
  ASSERT_EQ(VLM_ZEPH_SetArtBokehMask(handle, &ignored), POK);
  // Three to a row, the bytes are "abc" and "def", so row 1, column 1 holds 'e'.
  EXPECT_EQ(PlaneImage_Plane(handle->stArtBokehMask, 0).at(1, 1), 'e');
  // One byte short of 3 x 2: the call fails, and the mask loaded before is dropped too.
  folder.write("shape", "abcde");
  EXPECT_EQ(VLM_ZEPH_SetArtBokehMask(handle, &ignored), PERR_GENERAL);
  EXPECT_TRUE(handle->stArtBokehMask.empty());
}

}  // namespace
}  // namespace zeph::test
