/*
 * Gives all valid disparities one common value when the scene is a single flat surface facing the
 * camera. The depth codes must span little and cover enough of the measurable area; the stereo
 * result then decides how much coverage is enough. A failed test returns POK and leaves the
 * disparities alone. The two entry points differ just in the area that coverage is measured
 * against.
 */
#include <cmath>
#include <limits>

#include "engine/image/percentile_range.h"
#include "stereo/depth_camera/corrections.h"

namespace zeph {
namespace {

constexpr int kFarthestFlatCode = 99;
constexpr double kFlatSpread = 0.15;         // of the mean depth
constexpr double kCoverageWithStereo = 0.6;  // at which the stereo result has to agree
constexpr double kCoverageAlone = 0.85;

/// In single precision and row order, on which the rounding depends.
struct Mean {
  float sum = 0;
  int count = 0;

  float value() const { return sum / static_cast<float>(count); }
};

// The sum is exact up to 16777216, about 65800 pixels at 255, and may round after that. Check
// count before calling value().
template <typename Counts>
Mean MeanWhere(ConstView<uint8_t> plane, const Counts& counts) {
  Mean mean;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      if (!counts(x, y)) continue;
      mean.sum += plane.at(x, y);
      ++mean.count;
    }
  }
  return mean;
}

/// The range of depths that the disparities imply, relative to that of their mean.
float StereoSpread(const DepthCorrection& job, ConstView<uint8_t> indices, float meanIndex) {
  const DepthConversion conversion = job.state.input.conversion;
  const auto depthOf = [&](float index) {
    // The lower bound keeps the divisor positive. Depths that overflow to infinity make the spread
    // infinite or NaN, which counts as disagreement.
    return conversion.scale / std::max(index + job.minDisparity - conversion.offset, std::numeric_limits<float>::min());
  };
  const PercentileRange range = ImageMat_HistPercentileRangeNonZero(indices, kDepthOutlierPerMille);
  // The low index is the far one. With scale 1000, no offset, a minimum of 0 and indices 19 to 21
  // around 20, this is (52.6 - 47.6) / 50 = 0.10.
  return (depthOf(range.low) - depthOf(range.high)) / depthOf(meanIndex);
}

/// `area` is the number of pixels that the depth camera could have measured.
Result FlattenIfFlat(const DepthCorrection& job, float area) {
  const ConstView<uint8_t> codes = job.state.depthCodes;
  const PercentileRange codeRange = ImageMat_HistPercentileRangeNonZero(codes, kDepthOutlierPerMille);
  if (area == 0 || codeRange.high > kFarthestFlatCode) return POK;
  const Mean code = MeanWhere(codes, [&](int x, int y) { return codes.at(x, y) != 0; });
  if (code.count == 0 || (codeRange.high - codeRange.low) / code.value() >= kFlatSpread) return POK;

  const View<int16_t> checked = job.maps.checked;
  Plane<uint8_t> indices;
  RETURN_IF_FAILED(Stereo_BuildDisparityIndexMap(job, indices));
  // Validity comes from the checked map, because index 0 may be a real disparity or a clamped one.
  const Mean index = MeanWhere(indices, [&](int x, int y) { return job.isValid(checked.at(x, y)); });
  if (index.count == 0) return POK;
  const float coverage = static_cast<float>(code.count) / area;
  const bool stereoAgrees = StereoSpread(job, indices, index.value()) < kFlatSpread;
  // Written as a negation so that a NaN coverage also leaves the scene alone.
  if (!(coverage > (stereoAgrees ? kCoverageWithStereo : kCoverageAlone))) return POK;

  // A mean index of 12.6 with a minimum of -8 gives 13 - 8 = 5 pixels.
  const int16_t flat = Disparity_ToQ4(SaturateCast<int>(index.value() + 0.5f) + job.minDisparity);
  for (int y = 0; y < checked.height; ++y) {
    std::replace_if(
        checked.row(y), checked.row(y) + checked.width, [&](int q4) { return job.isValid(q4); }, flat);
  }
  return POK;
}

}  // namespace

Result Stereo_FlattenFlatScene(const DepthCorrection& job) {
  return FlattenIfFlat(job, static_cast<float>(job.state.depthCodes.width * job.state.depthCodes.height));
}

Result Stereo_FlattenFlatSceneInRegion(const DepthCorrection& job) {
  const DepthCamInput& input = job.state.input;
  const auto areaOf = [](const int32_t* words) {
    return static_cast<float>(int64_t{words[2]} - words[0]) * static_cast<float>(int64_t{words[3]} - words[1]);
  };
  // The mean of both areas, not their overlap: 8000 and 7200 give 7600.
  const float inDepthMap = std::trunc((areaOf(&input.region[0]) + areaOf(&input.region[4])) * 0.5f);
  const Size main = job.state.depthCodes.size(), depth = input.depthCodes.size();
  // Ratio of areas; 640x480 over 320x240 is 4.
  const float zoom = static_cast<float>(main.height) / depth.height * main.width / depth.width;
  return FlattenIfFlat(job, std::trunc(zoom * inDepthMap + 0.5f));
}

}  // namespace zeph
