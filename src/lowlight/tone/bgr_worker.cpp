/*
 * Brightens three-channel pixels in place, with one gain for each pixel. The log-luma is smoothed
 * into a base map, the distance from that base is smoothed into a deviation map, and both then
 * steer the gain together with the pixel's own log-luma.
 */
#include "lowlight/tone/map_pyramid.h"
#include "lowlight/tone/workers.h"

namespace zeph {

Result LowLight_BrightenBGR(const BrightenJob& job) {
  constexpr MapWeights kSmoothing{90, 80, 80, 2};
  constexpr int kWhiteLevel = 97;
  const View<Pixel3> pixels = PlaneImage_Plane(BrightenFrame_AsImage(job.frame), 0).as<Pixel3>();
  const auto logLuma = [&log = Tone_IdentityLuts().log](Pixel3 bgr) {
    return log[Brighten_LumaOfBgr(bgr[0], bgr[1], bgr[2])];
  };

  Plane<int16_t> base, deviation;
  RETURN_IF_FAILED(base.allocate(pixels.size(), job.memory));
  RETURN_IF_FAILED(deviation.allocate(pixels.size(), job.memory));
  for (int y = 0; y < pixels.height; ++y)
    std::transform(pixels.row(y), pixels.row(y) + pixels.width, base.row(y), logLuma);
  // The copy has to come first: the smoothing overwrites the base, and the deviation needs the
  // unsmoothed logs.
  View_Copy(base, deviation.view());
  RETURN_IF_FAILED(LowLight_SmoothPyramid(job.memory, job.pool, base, base, kSmoothing));
  for (int y = 0; y < pixels.height; ++y) {
    LowLight_DeviationRow(deviation.row(y), base.row(y), pixels.width, deviation.row(y));
  }
  RETURN_IF_FAILED(LowLight_SmoothPyramid(job.memory, job.pool, deviation, deviation, kSmoothing));

  const int target = Brighten_Target(job.tone, kWhiteLevel);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      Pixel3& pixel = pixels.at(x, y);
      const int detailWeight = kToneReciprocals[deviation.at(x, y) >> 1];
      const int gain = Brighten_LocalGain(job.gains, target, logLuma(pixel), base.at(x, y), detailWeight);
      // One gain for the three channels keeps their ratio until one saturates: 384 turns 100 into
      // 150, but 200 into 255.
      for (uint8_t& channel : pixel) channel = SaturateCast<uint8_t>((channel * gain) >> 8);
    }
  }
  return POK;
}

}  // namespace zeph
