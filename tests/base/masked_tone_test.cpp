/*
 * Checks that the tone curve acts only where the mask is set, down to the last luma column and
 * chroma pair.
 */
#include "base/masked_tone.h"

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(MaskedTone, FollowsTheMaskDownTheImageAndIntoTheLastColumns) {
  TestPlane<uint8_t> luma(18, 4), mask(18, 4);
  TestPlane<Pixel2> chroma(9, 2);
  View_Fill(luma, 100);
  View_Fill(chroma, {148, 100});
  View_Fill(mask, 0);
  View_Fill(mask.rows({2, 4}), 128);
  std::array<uint32_t, 256> curve;
  curve.fill(200);
  ASSERT_EQ(ImgUtil_MaskedToneNV21(luma, chroma, mask, curve, 256), PRIM_OK);
  EXPECT_EQ(luma.at(17, 1), 100);
  // The mask of 128 takes the luma halfway from 100 to the curve's 200.
  EXPECT_EQ(luma.at(17, 3), 150);
  EXPECT_EQ(chroma.at(8, 0), (Pixel2{148, 100}));
  EXPECT_EQ(chroma.at(8, 1), (Pixel2{150, 108}));
}

}  // namespace
}  // namespace zeph::test
