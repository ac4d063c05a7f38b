#include <cmath>
#include <optional>

#include "base/depth_sample.h"
#include "engine/image/morphology.h"
#include "stereo/depth_camera/corrections.h"

namespace zeph {
namespace {

/// In a DepthCamCalibration.
enum CalibrationEntry { kBaselineX = 6, kBaselineY = 7, kFocalX = 13, kFocalY = 14 };

constexpr float kMinParallaxStep = 2;  // pixels
constexpr float kLengthTolerance = 5;  // pixels

struct Baseline {
  float x, y;

  float length() const { return std::sqrt(x * x + y * y); }
};

std::optional<Baseline> TurnedBaseline(const DepthCamCalibration& calibration, int degree) {
  const float x = calibration[kBaselineX], y = calibration[kBaselineY];
  switch (degree) {
    case 0:
      return Baseline{x, y};
    case 90:
      return Baseline{y, -x};
    case 180:
      return Baseline{-x, -y};
    case 270:
      return Baseline{-y, x};
    default:
      return std::nullopt;
  }
}

/// Steps along the baseline: by whole columns when it is shallow, else by whole rows.
struct Walk {
  explicit Walk(Baseline baseline)
      : slope(baseline.y / baseline.x),
        isShallow(std::abs(slope) <= 1),
        advance((isShallow ? baseline.x : baseline.y) / baseline.length()),
        sign(advance < 0 ? -1 : 1) {}

  /// A position that is not a number lies outside every grid.
  Point at(Point start, int step) const {
    const auto round = [](float value) { return std::isnan(value) ? -1 : SaturateCast<int>(value + 0.5f); };
    const int along = step * sign;
    return isShallow ? Point{start.x + along, round(start.y + along * slope)}
                     : Point{round(start.x + along / slope), start.y + along};
  }

  /// The first step, from 1 on, at which `isEnd` holds; 0 when the walk leaves the grid before.
  template <typename IsEnd>
  int stepsUntil(Point start, ConstView<uint8_t> grid, const IsEnd& isEnd) const {
    for (int step = 1;; ++step) {
      const Point position = at(start, step);
      if (!grid.contains(position.x, position.y)) return 0;
      if (isEnd(position)) return step;
    }
  }

  float slope;
  bool isShallow;
  float advance;  ///< along the stepped axis, per unit of length
  int sign;
};

/// For each depth code, in pixels of the matched image; 0 for no depth.
std::array<float, 256> ParallaxByCode(const DepthFusionState& state, Baseline baseline) {
  const DepthCamCalibration& calibration = *state.input.calibration;
  const auto longerSide = [](Size size) { return static_cast<float>(std::max(size.width, size.height)); };
  const float focal = (calibration[kFocalX] + calibration[kFocalY]) * 0.5f * longerSide(state.depthCodes.size()) /
                      longerSide(state.input.frameSize);
  std::array<float, 256> parallax{};
  for (int code = 1; code < 256; ++code) parallax[code] = baseline.length() * focal / kDistancePerDepthCode / code;
  return parallax;
}

/// Marks each hole, with its far end, that leads to a surface nearer by just about its length.
void MarkShadows(const DepthFusionState& state, ConstView<uint8_t> codes, Baseline baseline, View<uint8_t> shadows) {
  const Walk walk(baseline);
  const auto parallaxByCode = ParallaxByCode(state, baseline);
  const auto parallax = [&](Point pixel) { return parallaxByCode[codes.at(pixel.x, pixel.y)]; };
  for (int y = 0; y < codes.height; ++y) {
    for (int x = 0; x < codes.width; ++x) {
      const Point start{x, y};
      if (parallax(start) == 0) continue;
      const int steps = walk.stepsUntil(start, codes, [&](Point pixel) { return parallax(pixel) != 0; });
      if (steps < 2) continue;
      const float rise = parallax(walk.at(start, steps)) - parallax(start);
      const float length = steps * walk.sign / walk.advance / codes.height * state.input.depthCodes.height;
      if (!(rise > kMinParallaxStep && length - kLengthTolerance < rise && rise < length + kLengthTolerance)) continue;
      for (int step = 1; step <= steps; ++step) {
        const Point pixel = walk.at(start, step);
        shadows.at(pixel.x, pixel.y) = 255;
      }
    }
  }
}

/// From one shadow pixel to the first disparity beyond the shadow.
void InvalidateRun(const DepthCorrection& job, ConstView<uint8_t> shadows, Point start, const Walk& walk,
                   const Walk& workingWalk) {
  const View<int16_t> checked = job.maps.checked;
  const auto toWork = [&](Point pixel) {
    return Point{job.indexMaps.colsToWork[pixel.x], job.indexMaps.rowsToWork[pixel.y]};
  };
  const auto disparityAt = [&](Point working) -> int16_t& { return checked.at(working.x, working.y); };
  const auto isWeakMatch = [&](Point working) {
    return job.isValid(disparityAt(working)) && job.maps.texture.at(working.x, working.y) <= kCorrectableTexture;
  };
  if (!isWeakMatch(toWork(start))) return;
  const int steps = walk.stepsUntil(start, shadows, [&](Point pixel) {
    return shadows.at(pixel.x, pixel.y) == 0 && job.isValid(disparityAt(toWork(pixel)));
  });
  if (steps == 0) return;
  const int beyond = disparityAt(toWork(walk.at(start, steps)));
  // The steps were counted in the main image, so a steep run deliberately covers twice the distance.
  for (int step = 0; step < steps; ++step) {
    const Point working = workingWalk.at(toWork(start), step);
    if (checked.contains(working.x, working.y) && isWeakMatch(working) && disparityAt(working) >= beyond) {
      disparityAt(working) = Disparity_Marker(job.minDisparity, DisparityMarker::kDepthShadow);
    }
  }
}

}  // namespace

Result Stereo_InvalidateDepthShadows(const DepthCorrection& job, float scaleA, float scaleB) {
  const DepthFusionState& state = job.state;
  if (!state.input.calibration) return PERR_INVALID_ARG;
  const std::optional<Baseline> baseline = TurnedBaseline(*state.input.calibration, state.input.degree);
  if (!baseline) return PERR_INVALID_ARG;

  Plane<uint8_t> dilated, shadows;
  RETURN_IF_FAILED(dilated.allocate(state.depthCodes.size()));
  RETURN_IF_FAILED(shadows.allocateZeroed(dilated.size()));
  RETURN_IF_FAILED(ImageMat_DilateEllipse7(job.pool, state.depthCodes, dilated));
  MarkShadows(state, dilated, *baseline, shadows);

  const Walk walk(*baseline);
  Walk workingWalk = walk;
  workingWalk.slope = walk.slope * scaleA / scaleB;
  for (int y = 0; y < shadows.height; ++y) {
    for (int x = 0; x < shadows.width; ++x) {
      if (shadows.at(x, y) != 0) InvalidateRun(job, shadows, {x, y}, walk, workingWalk);
    }
  }
  return POK;
}

}  // namespace zeph
