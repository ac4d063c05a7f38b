/*
 * Converts between interleaved and planar channels row by row on the calling thread. The colour
 * conversion decodes short runs into planar buffers on the stack and interleaves them from there,
 * so it needs no allocation that could fail.
 */
#include "lowlight/common/channels.h"

#include "base/convert/color_formulas.h"

namespace zeph {

void LowLight_SplitPairs(ConstView<Pixel2> pairs, View<uint8_t> first, View<uint8_t> second) {
  for (int y = 0; y < pairs.height; ++y) {
    Channels_Split<2>(pairs.as<uint8_t>().row(y), {first.row(y), second.row(y)}, pairs.width);
  }
}

void LowLight_MergePairs(ConstView<uint8_t> first, ConstView<uint8_t> second, View<Pixel2> pairs) {
  for (int y = 0; y < pairs.height; ++y) {
    Channels_Merge<2>({first.row(y), second.row(y)}, pairs.as<uint8_t>().row(y), pairs.width);
  }
}

void LowLight_YuvToBgrRows(ConstView<uint8_t> luma, ConstView<uint8_t> u, ConstView<uint8_t> v, View<Pixel3> bgr) {
  constexpr int kRunLength = 256;
  uint8_t red[kRunLength], green[kRunLength], blue[kRunLength];
  for (int y = 0; y < bgr.height; ++y) {
    for (int x = 0; x < bgr.width; x += kRunLength) {
      // The last run takes what is left: a row of 600 pixels goes as 256, 256 and 88.
      const int count = std::min(kRunLength, bgr.width - x);
      ColorFormula_Decode(ColorFormula::kDecodeQ14, {&luma.at(x, y), &u.at(x, y), &v.at(x, y)}, {red, green, blue},
                          count);
      // The byte view counts three columns per pixel, hence 3 * x. Blue goes first.
      Channels_Merge<3>({blue, green, red}, &bgr.as<uint8_t>().at(3 * x, y), count);
    }
  }
}

}  // namespace zeph
