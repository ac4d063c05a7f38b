/*
 * Walks the image in 2 x 2 blocks, the area that one chroma pair covers. The sum of a block's four
 * mask bytes sets both how far its luma moves to the curve and, with the strength, how far its
 * chroma moves.
 */
#include "base/masked_tone.h"

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kRedGainQ8 = 332;   // for V above neutral
constexpr int kBlueGainQ8 = 102;  // for U below neutral
constexpr int kMaxChromaStep = 9;

/// The product wraps at 16 bits, which is part of the look: the most saturated reds are left alone.
int WrappingProductQ8(int a, int b) { return static_cast<int16_t>(a * b) >> 8; }

// V = 150 with gain 332 has the target 128 + 28 = 156, and weight 128 adds 3. U = 100 with gain
// 102 has the target 116, and the same weight adds 8.
uint8_t Warm(int value, int gainQ8, int weightQ8) {
  const int target = 128 + WrappingProductQ8(value - 128, gainQ8);
  return static_cast<uint8_t>(value + Clamp(WrappingProductQ8(target - value, weightQ8), 0, kMaxChromaStep));
}

}  // namespace

int32_t ImgUtil_MaskedToneNV21(View<uint8_t> luma, View<Pixel2> chroma, ConstView<uint8_t> mask,
                               std::span<const uint32_t, 256> curve, uint16_t strength) {
  if (luma.empty() || chroma.empty() || mask.empty()) return PRIM_OK;
  // Counting in whole blocks keeps x + 1 and y + 1 inside: luma 7, chroma 4 and mask 6 wide give
  // 6.
  const int width = 2 * std::min({luma.width / 2, chroma.width, mask.width / 2});
  const int height = 2 * std::min({luma.height / 2, chroma.height, mask.height / 2});
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const int maskSum = mask.at(x, y) + mask.at(x + 1, y) + mask.at(x, y + 1) + mask.at(x + 1, y + 1);
      // At most 255, so a full mask still keeps 1/256 of the old luma: 100 with a curve value of
      // 140 gives 139.
      const int share = maskSum >> 2;
      for (uint8_t* value : {&luma.at(x, y), &luma.at(x + 1, y), &luma.at(x, y + 1), &luma.at(x + 1, y + 1)}) {
        *value = static_cast<uint8_t>(((256 - share) * *value + curve[*value] * share) >> 8);
      }
      // The shift by 10 covers the four summed bytes and the Q8 scale: strength 256 under a full
      // mask gives 255.
      const int weight = strength * maskSum >> 10;
      auto& [v, u] = chroma.at(x / 2, y / 2);
      if (v > 128) v = Warm(v, kRedGainQ8, weight);
      if (u < 128) u = Warm(u, kBlueGainQ8, weight);
    }
  }
  return PRIM_OK;
}

}  // namespace zeph
