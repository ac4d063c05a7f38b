/*
 * Turns matched points into a homography for each view by way of the rotation fit. With
 * calibration one fit is enough. Without it, the aux points are first scaled about the image
 * centre and moved by rows, the fit is repeated for neighbouring scales while its error does not
 * grow, and the chosen scale and shift are multiplied into the aux homography.
 */
#include "calib/online/homography_fit.h"

#include <cmath>

#include "base/owners.h"
#include "calib/online/rotation_fit.h"

namespace zeph {
namespace {

/// The scale is measured between points this many rows apart in the main view.
constexpr float kMinScaleBaseline = 15, kMaxScaleBaseline = 31;
constexpr float kMinAuxBaseline = 0.00001f;
constexpr float kMaxStartScale = 1.08f;
constexpr float kScaleStep = 0.01f;
constexpr int kScaleTries = 5;

Mat3D Normalised(const FloatMat& homography) {
  Mat3D result;
  for (size_t i = 0; i < result.size(); ++i) result[i] = double{homography[i]} / homography[8];
  return result;
}

/// The mean ratio of row distances in the main view to those in the aux view; 1 when there are none to compare.
float MeasureScale(std::span<const PointPair> pairs) {
  // Averages per point first, so that a point with many partners weighs no more than one with few.
  // A pair compared with itself is 0 rows apart and falls below the minimum. Distances of 20 rows
  // in main and 19 in aux give 1.053, the factor that enlarges aux to match.
  float sumOfMeans = 0;
  int meanCount = 0;
  for (const PointPair& pair : pairs) {
    float sum = 0;
    int count = 0;
    for (const PointPair& other : pairs) {
      const float inMain = std::abs(pair.y1 - other.y1), inAux = std::abs(pair.y2 - other.y2);
      if (inMain < kMinScaleBaseline || inMain > kMaxScaleBaseline || inAux < kMinAuxBaseline) continue;
      sum += inMain / inAux;
      ++count;
    }
    if (count == 0) continue;
    sumOfMeans += sum / count;
    ++meanCount;
  }
  return meanCount > 0 ? sumOfMeans / meanCount : 1;
}

float MeanRowOffset(std::span<const PointPair> pairs) {
  float sum = 0;
  for (const PointPair& pair : pairs) sum += pair.y2 - pair.y1;
  return sum / static_cast<float>(pairs.size());
}

}  // namespace

HomographyFit RectRefine_FitCalibrated(std::span<const PointPair> pairs, Size image, float focalLength) {
  const RotationFit fit = RectRefine_FitRotationModel(pairs, image, RotationModel::kNineParameters, focalLength);
  return {Normalised(fit.main), Normalised(fit.aux), fit.rmsAfter};
}

HomographyFit RectRefine_FitScaled(std::span<const PointPair> pairs, Size image, float focalLength) {
  const float centreX = image.width / 2, centreY = image.height / 2;
  const float rowShift = 0.5f * MeanRowOffset(pairs);
  Vector<PointPair> transformed(pairs.begin(), pairs.end());
  const auto fitAtScale = [&](float factor) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      transformed[i].x2 = factor * (pairs[i].x2 - centreX) + centreX;
      transformed[i].y2 = factor * (pairs[i].y2 - rowShift - centreY) + centreY;
    }
    return RectRefine_FitRotationModel(transformed, image, RotationModel::kSixParameters, focalLength);
  };

  float scale = std::min(MeasureScale(pairs), kMaxStartScale), step = kScaleStep;
  RotationFit best = fitAtScale(scale);
  // Climbs in steps of 0.01 and turns round only if the very first step makes the error larger;
  // any later failure ends the search. From 1.00 it can reach 1.05 or 0.96. `scale` and `best`
  // must change together, as both enter the result.
  for (int attempt = 0; attempt < kScaleTries; ++attempt) {
    if (const RotationFit fit = fitAtScale(scale + step); fit.rmsAfter <= best.rmsAfter) {
      best = fit;
      scale += step;
    } else if (attempt == 0) {
      step = -kScaleStep;
    } else {
      break;
    }
  }

  // These two matrices repeat what fitAtScale did to the points, shift first, so the aux
  // homography accepts original pixels. The product's last entry need not be 1.
  const Mat3D scaling{scale, 0, (1 - scale) * centreX, 0, scale, (1 - scale) * centreY, 0, 0, 1};
  const Mat3D shift{1, 0, 0, 0, 1, -rowShift, 0, 0, 1};
  return {Normalised(best.main), Mat3_Multiply(Mat3_Multiply(Normalised(best.aux), scaling), shift), best.rmsAfter};
}

}  // namespace zeph
