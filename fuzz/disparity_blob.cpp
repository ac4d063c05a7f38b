// The disparity blob and the depth image that a caller stored with a photo, given back to VLM_ZEPH_Process: the blob's
// header, the engine's record beneath it and the mask within, judged against a small source of any refocus format.
#include "harness.h"
#include "zephlens.h"

using namespace zeph;
using namespace zeph::fuzz;

namespace {

/// Where the stored depth goes: a refocus into an image of the source's size, of another size or into the source
/// itself, or a burst that takes the subject's mask from it.
enum Use { kSameSize, kOtherSize, kInPlace, kBurst };

/// One handle for each mode, made once: a refocus leaves nothing behind that VLM_ZEPH_Reset does not clear.
ZephHandle HandleFor(int mode) {
  static ZephHandle handles[5] = {};
  if (!handles[mode]) VLM_ZEPH_Init(&handles[mode], mode);
  return handles[mode];
}

}  // namespace

void fuzz::FuzzOne(FuzzInput& input) {
  const int32_t mode = input.pick({ZEPH_MODE_REFOCUS, ZEPH_MODE_REFOCUS_STRONG, ZEPH_MODE_CAPTURE});
  const uint32_t format = input.pick<uint32_t>({PIXEL_NV21, PIXEL_NV12, PIXEL_BGR24, PIXEL_RGB24});
  const int32_t width = input.number(2, 200), height = input.number(2, 160);
  const int use = input.number(kSameSize, kBurst);
  const VozirevParam param{{input.number(-10, 210), input.number(-10, 170)}, input.number(-5, 105)};
  const int32_t effect = input.number(0, 4), depthHeight = input.number(0, 300), depthPitch = input.number(0, 400);
  const uint32_t seed = input.number(0, 255);
  const int32_t depthWidth = input.number(0, 400);  // the rows hold depthPitch bytes whatever it says
  const std::span<const uint8_t> blob = input.rest();

  ZephHandle handle = HandleFor(mode);
  if (!handle) return;
  VLM_ZEPH_SetVozirevEffectMode(handle, effect);
  VLM_ZEPH_SetVozirevEffectIntensity(handle, 60);

  const FuzzImage depth(PIXEL_GRAY, depthPitch, depthHeight, 0, seed);
  DisparityData stored{depth.image, const_cast<uint8_t*>(blob.data()), static_cast<int32_t>(blob.size())};
  stored.stDepthImage.i32Width = depthWidth;

  FuzzImage source(format, width, height, 0, seed + 1);
  if (use == kBurst) {
    FuzzImage second(format, width, height, 0, seed + 2), target(format, width, height, 0, seed + 3);
    const LowLightFrameSet frames{2, 0, {&source.image, &second.image}};
    const LowLightCaptureInfo capture{param.ptFocus, 50, 50, 50, 800};
    VLM_ZEPH_Enhancement(handle, &frames, &target.image, &stored, &capture);
  } else if (use == kInPlace) {
    VLM_ZEPH_Process(handle, &stored, &source.image, &param, &source.image);
  } else if (use == kOtherSize) {
    FuzzImage target(PIXEL_NV21, width / 2 * 2 + 2, height / 2 * 2, 0, seed + 2);
    VLM_ZEPH_ProcessAutoScale(handle, &stored, &source.image, &param, &target.image);
  } else {
    FuzzImage target(format, width, height, 0, seed + 2);
    VLM_ZEPH_Process(handle, &stored, &source.image, &param, &target.image);
  }
  VLM_ZEPH_Reset(handle);
}
