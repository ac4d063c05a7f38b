// The depth camera's calibration record, as VLM_ZEPH_SetMultiCaliData keeps it, read back and applied by the
// alignment of a small depth image (and perhaps an infrared one) to the main image.
#include <cstring>

#include "api/depth_camera/align_tof.h"
#include "calib/codec/calibration_encode.h"
#include "harness.h"

using namespace zeph;
using namespace zeph::fuzz;

namespace {

/// The part of the record that the library keeps; the rest of the caller's entry is never read.
constexpr size_t kKeptRecordBytes = 316;

}  // namespace

void fuzz::FuzzOne(FuzzInput& input) {
  DepthCameraSetup setup;
  for (int32_t& side : setup.stTofCropInfo) side = input.number(-1, 4100);
  const int32_t depthWidth = input.number(1, 160), depthHeight = input.number(1, 120);
  const int32_t mainWidth = input.number(1, 320), mainHeight = input.number(1, 240);
  const bool withInfrared = input.flag();
  const uint32_t seed = input.number(0, 255);
  const std::span<const uint8_t> record = input.bytes(kKeptRecordBytes);
  if (setup.pTofCaliData.allocateZeroed(kRgbTofCalibrationBytes) != POK) return;
  std::copy(record.begin(), record.end(), setup.pTofCaliData.data());
  setup.i32TofCaliSize = static_cast<int32_t>(kKeptRecordBytes);

  const FuzzImage main(input.flag() ? PIXEL_NV12 : PIXEL_NV21, mainWidth, mainHeight, 0, seed);
  const FuzzImage depth(PIXEL_GRAY16, depthWidth, depthHeight, 0, seed + 1);
  const FuzzImage infrared(PIXEL_GRAY16, depthWidth, depthHeight, 0, seed + 2);
  VLM_ZEPH_AligToF(setup, &main.image, &depth.image, withInfrared ? &infrared.image : nullptr);
}
