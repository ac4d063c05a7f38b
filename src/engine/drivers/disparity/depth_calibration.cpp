/*
 * Models disparity as a scale divided by the depth code, plus an offset, and turns the depth image
 * into a disparity prior with it. The scale follows from the stereo calibration and must be stored
 * before samples are collected, because each sample is converted with it. The offset is then the
 * mean gap between the corners' measured disparities and those converted from depth, refitted
 * without outliers when the fit is loose. The prior is built last, from scale, offset and the
 * start of the search range. When no offset can be fitted, the depth and infrared flags are
 * cleared and the run goes on without them.
 */
#include "engine/drivers/disparity/depth_calibration.h"

#include <cmath>

#include "base/depth_sample.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"
#include "stereo/depth_camera/trust_maps.h"

namespace zeph {
namespace {

constexpr int kDepthStepThreshold = 4;  // squared codes
constexpr size_t kEnoughSamples = 10;
constexpr float kEnoughShare = 0.3f;  // of the corners
constexpr float kTightFit = 3;        // pixels, root mean square
constexpr float kOutlierSigmas = 3;

/// The disparity of one corner.
struct Sample {
  float measured;
  float fromDepth;

  float residual(float bias) const { return measured - fromDepth - bias; }
};

// Stereo geometry gives disparity = baseline * focal / distance, and the distance is the code
// times kDistancePerDepthCode, so the result divided by a code is a disparity in pixels. Needs
// pCaliDataWork to be set.
float DepthScale(const EngineContext& engine) {
  const StereoCalibParams& calibration = *engine.pCaliDataWork;
  // The mean focal length is rescaled by the ratio of the longer sides, which is the same for
  // upright and turned images: 3000 in a frame 4000 wide becomes 750 in a map 1000 wide.
  const float focal = (calibration.CameraL[0] + calibration.CameraL[1]) / 2 *
                      static_cast<float>(std::max(engine.i32DispWidth, engine.i32DispHeight)) /
                      static_cast<float>(std::max(engine.pMainImg->i32Width, engine.pMainImg->i32Height));
  const float x = calibration.Shift[0], y = calibration.Shift[1];
  return std::sqrt(x * x + y * y) * focal / kDistancePerDepthCode;
}

/// The corners that have a depth, and no step in it nearby.
Result CollectSamples(const EngineContext& engine, Size working, std::span<const PointPair> corners,
                      const DepthCamImages& images, Vector<Sample>& samples) {
  TaskPool* pool = engine.pPoolMatch.get();
  Plane<uint8_t> codes, edges;
  RETURN_IF_FAILED(codes.allocate(working, engine.hWorkMemMgr));
  RETURN_IF_FAILED(edges.allocate(working, engine.hWorkMemMgr));
  RETURN_IF_FAILED(ImgPlane_ResizeNearestU8(pool, engine.hWorkMemMgr, images.depthCodes, codes));
  RETURN_IF_FAILED(Stereo_DepthEdgeMask(pool, codes, edges, kDepthStepThreshold));
  for (const PointPair& corner : corners) {
    // Rounded to the nearest pixel and clamped, since a corner at 639.7 in a width of 640 would
    // otherwise read column 640.
    const int x = Clamp(SaturateCast<int>(corner.x1 + 0.5f), 0, working.width - 1);
    const int y = Clamp(SaturateCast<int>(corner.y1 + 0.5f), 0, working.height - 1);
    // Code 0 means no depth, and must be skipped before the division below.
    if (edges.at(x, y) != 0 || codes.at(x, y) == 0) continue;
    const float dx = corner.x1 - corner.x2, dy = corner.y1 - corner.y2;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The length counts both axes and takes its sign from dx: a corner at (103, 54) matched at
    // (100, 50) gives 5, the reverse gives -5.
    samples.push_back({dx < 0 ? -length : length, images.conversion.scale / codes.at(x, y)});
  }
  return POK;
}

/// False, with `bias` unchanged, for too few samples.
bool FitBias(std::span<const Sample> samples, size_t cornerCount, float& bias) {
  const auto count = static_cast<float>(samples.size());
  // Either limit is enough: 8 samples of 20 corners pass by their share of 0.4, 8 of 40 fail, and
  // 10 pass for any number of corners. Zero samples fail both, so the division by `count` below is
  // safe from zero.
  if (cornerCount == 0 || (samples.size() < kEnoughSamples && count / cornerCount < kEnoughShare)) return false;
  float measured = 0, fromDepth = 0;
  for (const Sample& sample : samples) {
    measured += sample.measured;
    fromDepth += sample.fromDepth;
  }
  // With the scale held fixed, the mean difference is the least-squares offset.
  bias = (measured - fromDepth) / count;
  return true;
}

/// A loose fit is repeated without its outliers.
bool FitBiasRobustly(Vector<Sample>& samples, size_t cornerCount, float& bias) {
  if (!FitBias(samples, cornerCount, bias)) return false;
  float squares = 0;
  for (const Sample& sample : samples) squares += sample.residual(bias) * sample.residual(bias);
  const float sigma = std::sqrt(squares / static_cast<float>(samples.size()));
  if (sigma < kTightFit) return true;
  // The negated comparison also drops residuals that are not a number. The refit can still fail
  // when the removal leaves too few samples; `bias` then holds the first fit although the result
  // is false.
  std::erase_if(samples,
                [&](const Sample& sample) { return !(std::abs(sample.residual(bias)) <= kOutlierSigmas * sigma); });
  return FitBias(samples, cornerCount, bias);
}

Result BuildPrior(TaskPool* pool, DepthCamImages& images) {
  const auto [scale, bias] = images.conversion;
  std::array<uint8_t, 256> table{};
  // The loop starts at 1 so that code 0 keeps prior 0. With a scale of 1000, a bias of -2 and a
  // prior offset of 10, code 60 gives 16.67 + 8 = 24.67, stored as 25, while code 1 saturates at
  // 255.
  for (int code = 1; code < 256; ++code)
    table[code] = SaturateCast<uint8_t>(bias + scale / code + images.priorOffset + 0.5f);
  RETURN_IF_FAILED(images.prior.allocate(images.depthCodes.size()));
  Pointwise_Apply(
      pool, images.prior.size(), images.prior, [&table](int code) { return table[code]; }, images.depthCodes.view());
  return POK;
}

}  // namespace

Result DispDriver_ReprojectionStats(EngineContext& engine, Size working, const RectRefineOutput& model,
                                    DepthCamImages& images) {
  engine.fDepthDispScale = images.conversion.scale = DepthScale(engine);
  Vector<Sample> samples;
  RETURN_IF_FAILED(CollectSamples(engine, working, model.pairs, images, samples));
  if (!FitBiasRobustly(samples, model.pairs.size(), images.conversion.offset)) {
    // Clearing the flags is how the failure reaches the other stages: the infrared image is then
    // not aligned, and the matcher falls back from the depth camera mode.
    engine.pDepthMapIn = engine.pIRMapIn = false;
    return POK;
  }
  engine.fDepthDispBias = images.conversion.offset;
  // Shifts the prior so that the lowest searched disparity becomes 0: with a range starting at
  // -20, a disparity of -5 is stored as 15. BuildPrior reads this, so it has to be set first.
  images.priorOffset = -Stereo_GetSearchRange(model.minDisparity, model.maxDisparity).minDisparity;
  return BuildPrior(engine.pPoolMatch.get(), images);
}

}  // namespace zeph
