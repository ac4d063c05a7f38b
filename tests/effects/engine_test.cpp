/*
 * Drives the engine through its handle interface and checks the region filters for masks. A handle
 * goes through init, creating an effect, preparing it with a source and mask, rendering, and
 * uninit. Skipping the preparation gives PERR_BAD_STATE rather than a picture.
 */
#include "effects/effect_engine.h"
#include "effects/effect_scene.h"

namespace zeph::test {
namespace {

TEST(EffectEngine, KeepsOneEffectAndSaysWhatItLacks) {
  const EffectScene scene({32, 24}, Noise), larger({34, 24}, Noise), packed({32, 24}, Noise, PIXEL_BGR24);
  LsHandle* engine = nullptr;
  const auto render = [&](const EffectScene& on) { return VLMLS_DoEffect(engine, &on.source, &on.mask, &on.result); };
  EXPECT_EQ(render(scene), PERR_INVALID_ARG);
  EXPECT_EQ(VLMLS_Init(nullptr), PERR_INVALID_ARG);
  ASSERT_EQ(VLMLS_Init(&engine), POK);

  for (const int32_t type : {kLsSpinBlurCapture, kLsZoomBlurCapture, kLsSpinBlurByLevel}) {
    ASSERT_EQ(VLMLS_CreateEffect(engine, type), POK);
    // From the second round on, the previous type had been prepared, so this also shows that
    // changing the type discards that preparation.
    EXPECT_EQ(render(scene), PERR_BAD_STATE);
    EXPECT_EQ(VLMLS_SetEffectQuality(engine, 0), PERR_UNSUPPORTED);
    EXPECT_EQ(VLMLS_SetFaces(engine, nullptr, 3), type == kLsZoomBlurCapture ? POK : PERR_UNSUPPORTED);
    ASSERT_EQ(VLMLS_PrepareEffect(engine, &scene.source, &larger.mask, kLsNoThreshold), POK);
    // Asking for the type already in place keeps the prepared effect, so the next render succeeds
    // without another prepare.
    ASSERT_EQ(VLMLS_CreateEffect(engine, type), POK);
    EXPECT_EQ(render(scene), POK);
    EXPECT_EQ(render(larger), PERR_INVALID_ARG);
    EXPECT_EQ(render(packed), PERR_UNSUPPORTED);
    // The format is refused, but the destination still receives a copy of the source.
    EXPECT_TRUE(AreEqual(packed.result, packed.source));
  }
  EXPECT_EQ(VLMLS_CreateEffect(engine, 7), PERR_UNSUPPORTED);
  // The failed creation has removed the earlier effect as well.
  EXPECT_EQ(render(scene), PERR_BAD_STATE);
  VLMLS_Uninit(&engine);
  EXPECT_EQ(engine, nullptr);
}

TEST(EffectMasks, RegionSelectionPrefersTheAnchorThenTheLargest) {
  const Rect small{2, 2, 6, 6}, large{20, 10, 30, 20};
  const struct {
    bool group;
    int areaLimit;
    bool keepsSmall, keepsLarge;
  } cases[] = {{false, 15, true, false}, {false, 16, false, true}, {true, 99, true, true}, {true, 100, true, false}};
  for (const auto& [group, areaLimit, keepsSmall, keepsLarge] : cases) {
    const TestPlane<uint8_t> mask(40, 30);
    View_Fill(mask.view(), 255);
    for (const Rect& box : {small, large}) View_Fill(mask.crop(box), 0);
    ASSERT_EQ(group ? LsMask_DropSmallRegions(mask, {3, 3}, 4, areaLimit, 8)
                    : LsMask_KeepMainRegion(mask, {3, 3}, areaLimit, 8),
              POK);
    EXPECT_EQ(mask.at(5, 5), keepsSmall ? 0 : 255) << areaLimit;
    EXPECT_EQ(mask.at(29, 19), keepsLarge ? 0 : 255) << areaLimit;
  }
}

}  // namespace
}  // namespace zeph::test
