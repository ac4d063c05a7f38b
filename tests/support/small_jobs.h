// The three jobs of the library on small pictures, through the exported functions, for tests that run them often.
#pragma once

#include <cstdint>
#include <vector>

#include "support/burst.h"
#include "support/scene_renderer.h"
#include "zephlens.h"

namespace zeph::test {

/// Under the thread sanitizer a job runs some twenty times slower. The tests that repeat jobs thousands of times look
/// for result codes, leaks and changed bytes, which the other builds check, so they skip it; its own test is two
/// handles on two threads.
#ifdef __SANITIZE_THREAD__
constexpr bool kSkipLongRepeats = true;
#else
constexpr bool kSkipLongRepeats = false;
#endif

/// What a run of a job gave: its result code and its output bytes, plane by plane.
struct JobOutput {
  ZephResult result = PERR_GENERAL;
  std::vector<uint8_t> bytes;
  Size map;  ///< of the depth image, at the start of a depth job's bytes

  bool operator==(const JobOutput&) const = default;
};

/// A stereo pair with its calibration, and a burst of four frames. Each job leaves its output in a new JobOutput, so
/// that runs can be compared byte for byte. No job changes the instance (the burst is copied, since the enhancement
/// writes over its frames), so one instance serves many threads.
class SmallJobs {
 public:
  static constexpr Size kPairSize{320, 240};
  static constexpr Size kBurstSize{160, 120};

  SmallJobs();

  /// The crops and the calibration: what a handle needs before its first depth job.
  ZephResult setUpCameras(ZephHandle handle) const;

  /// VLM_ZEPH_CalcDisparityData and VLM_ZEPH_GetDisparityData; the bytes are the depth image and the blob. A face on
  /// the nearest card brings in the portrait segmentation, which needs an OpenCL driver.
  JobOutput depth(ZephHandle handle, bool withFace = false) const;

  /// VLM_ZEPH_Process of the main image with the depth that `stored` holds (the bytes of a successful depth job),
  /// focused on the nearest card, with an effect (0, ZEPH_EFFECT_SPIN or ZEPH_EFFECT_ZOOM) at intensity 70.
  JobOutput refocus(ZephHandle handle, const JobOutput& stored, int32_t effect = 0) const;

  /// VLM_ZEPH_Enhancement of the burst.
  JobOutput enhance(ZephHandle handle) const;

 private:
  std::vector<uint8_t> calibration_;
  StereoFrames pair_;
  Burst burst_;
};

}  // namespace zeph::test
