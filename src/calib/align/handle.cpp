/*
 * Prepares the geometry for mapping a depth image into a colour view, and measures how far that
 * image reaches there. VSDA_ParamTransform adapts a copy of the calibration to cropped and scaled
 * images. VSDA_Initialize fits the colour camera to the working size, loads both cameras and
 * tabulates the undistorted position of each depth pixel. VSDA_GetValidRegion projects the depth
 * image's borders through that table, so it needs a handle whose initialisation succeeded.
 */
#include "calib/align/handle.h"

#include <cstdio>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kWorkers = 4;
constexpr int kUndistortIterations = 20;
constexpr float kNearRegionDistance = 300;
constexpr float kFarRegionDistance = 3000;

/// Within a camera's values.
enum CameraValue { kFx, kFy, kCx, kCy, kSkew, kK1, kK2, kK3, kWidth, kHeight };

void CutAxis(double& focal, double& centre, double& side, int cutSide, float scale) {
  const int64_t margin = (int64_t{SaturateCast<int32_t>(side)} - cutSide) / 2;
  focal *= scale;
  centre = (centre - static_cast<double>(margin)) * scale;
  side = SaturateCast<int32_t>(static_cast<float>(cutSide) * scale + 0.5);
}

void CutCamera(double* camera, const VsdaCut& cut) {
  CutAxis(camera[kFx], camera[kCx], camera[kWidth], cut.size.width, cut.scale);
  CutAxis(camera[kFy], camera[kCy], camera[kHeight], cut.size.height, cut.scale);
}

// Going from 1920 to 960 turns a focal length of 1000 into 500. `side` must not be zero, which
// VSDA_Initialize checks before it calls this, and it changes last because both divisions use the
// old value.
void RescaleAxis(double& focal, double& centre, double& side, int newSide) {
  if (side == newSide) return;
  focal = focal * newSide / side;
  centre = centre * newSide / side;
  side = newSide;
}

VsdaCamera LoadCamera(const double* values) {
  const auto value = [&](CameraValue index) { return static_cast<float>(values[index]); };
  const Size size{SaturateCast<int>(values[kWidth]), SaturateCast<int>(values[kHeight])};
  return {value(kFx), value(kFy), value(kCx), value(kCy), value(kSkew), value(kK1), value(kK2), value(kK3), size};
}

VsdaParams Vsda_LoadParams(const VsdaCalibration& calibration) {
  VsdaParams params{.color = LoadCamera(&calibration[kVsdaColorCamera]),
                    .depth = LoadCamera(&calibration[kVsdaDepthCamera]),
                    .maxDepth = SaturateCast<int>(static_cast<float>(calibration[kVsdaMaxDepth])),
                    .minDepth = SaturateCast<int>(static_cast<float>(calibration[kVsdaMinDepth]))};
  std::copy_n(&calibration[kVsdaRotation], params.rotation.size(), params.rotation.begin());
  std::copy_n(&calibration[kVsdaTranslation], params.translation.size(), params.translation.begin());
  return params;
}

bool IsUsableSize(Size size) {
  return std::min(size.width, size.height) >= 1 && std::max(size.width, size.height) <= INT16_MAX;
}

/// Inverts the distortion by iteration, for the whole row at a time so that no division waits for the one before.
ZEPH_VECTORISED void UndistortRow(const VsdaCamera camera, int row, VsdaPoint* __restrict points) {
  const float y = (static_cast<float>(row) - camera.cy) / camera.fy;
  const auto xOf = [&](int column) { return (static_cast<float>(column) - camera.cx) / camera.fx - camera.skew * y; };
  const int width = camera.size.width;
  for (int column = 0; column < width; ++column) points[column] = {xOf(column), y};
  for (int iteration = 0; iteration < kUndistortIterations; ++iteration) {
    for (int column = 0; column < width; ++column) {
      // Each pass divides the distorted coordinates, not the last estimate, by the radial factor
      // at that estimate. With k1 = 0.1 alone and y = 0, a distorted x of 0.5 gives 0.5 / 1.025 =
      // 0.4878, then 0.5 / 1.0238 = 0.4884. The factor is taken before either coordinate changes,
      // since it depends on both.
      const float radial = camera.radialFactor({points[column].x, points[column].y});
      points[column].x = xOf(column) / radial;
      points[column].y = y / radial;
    }
  }
  for (int column = 0; column < width; ++column) {
    // Back to pixels, but without the skew, as Vsda_Project undoes only the centre and the focal
    // lengths.
    points[column] = {camera.cx + camera.fx * points[column].x, camera.cy + camera.fy * points[column].y};
  }
}

Result Vsda_BuildUndistortTable(VsdaHandle& handle) {
  const VsdaCamera& camera = handle.params.depth;
  RETURN_IF_FAILED(handle.undistorted.allocate(camera.size, handle.memory));
  return RunBands(handle.pool.get(), kWorkers, camera.size.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) UndistortRow(camera, y, handle.undistorted.row(y));
  });
}

/// How far one border line of the depth image reaches into the colour view from `start`, along one coordinate.
int Vsda_ScanBorder(const VsdaHandle& handle, const Rect& line, float distance, float VsdaPoint::*coordinate,
                    int start) {
  const auto [width, height] = handle.params.color.size;
  int limit = start;
  for (int y = line.top; y < line.bottom; ++y) {
    for (int x = line.left; x < line.right; ++x) {
      const VsdaPoint seen = Vsda_Project<double>(handle.params, handle.undistorted.at(x, y), distance).position;
      // A position that is not finite fails these comparisons and is skipped.
      const bool inside = seen.x >= 0 && seen.x < width && seen.y >= 0 && seen.y < height;
      if (!inside || !Vsda_IsPlausible(handle.params, {x, y}, seen)) continue;
      const int candidate = SaturateCast<int>(seen.*coordinate + 0.5f);
      // A `start` of 0 marks a left or top border, whose innermost landing is the largest;
      // otherwise the smallest counts. Left landings at 12.2 and 15.7 give 16. If no pixel
      // qualifies, `start` itself is the result.
      limit = start <= 0 ? std::max(limit, candidate) : std::min(limit, candidate);
    }
  }
  return limit;
}

}  // namespace

VsdaCalibration VSDA_ParamTransform(const VsdaCalibration& calibration, const VsdaCut& depth, const VsdaCut& color) {
  VsdaCalibration adapted = calibration;
  CutCamera(&adapted[kVsdaDepthCamera], depth);
  CutCamera(&adapted[kVsdaColorCamera], color);
  return adapted;
}

// The colour camera is rescaled in the caller's calibration itself, not in a copy. `handle` is
// filled before the calibration is checked, so it is not empty after VSDA_ERR_CALIBRATION.
Result VSDA_Initialize(MemMgr* memory, Size working, VsdaCalibration* calibration, Owned<VsdaHandle>& handle) {
  RETURN_IF_FAILED(CatchAsResult([&] { handle = MakeOwned<VsdaHandle>(); }));
  handle->memory = memory;
  handle->pool = TaskPool_CreateOwned(kWorkers, memory);
  if (!handle->pool) std::puts("Failed to start parallel engine!!");

  if (!calibration || (*calibration)[kVsdaMarker] == 0) return VSDA_ERR_CALIBRATION;
  double* color = &(*calibration)[kVsdaColorCamera];
  const Size depthSize = LoadCamera(&(*calibration)[kVsdaDepthCamera]).size;
  if (color[kWidth] == 0 || color[kHeight] == 0 || !IsUsableSize(depthSize) || !IsUsableSize(working)) {
    return VSDA_ERR_CALIBRATION;
  }
  RescaleAxis(color[kFx], color[kCx], color[kWidth], working.width);
  RescaleAxis(color[kFy], color[kCy], color[kHeight], working.height);
  // Loaded after the rescaling, so that the colour camera is at the working size, and before the
  // table, which is built from params.depth.
  handle->params = Vsda_LoadParams(*calibration);
  RETURN_IF_FAILED(Vsda_BuildUndistortTable(*handle));
  return handle->landings.allocate(working, memory);
}

VsdaValidRegion VSDA_GetValidRegion(const VsdaHandle& handle) {
  const auto [columns, rows] = handle.params.depth.size;
  const Size working = handle.params.color.size;
  VsdaValidRegion region;
  // The values are stored as left, top, right and bottom, first for the near distance and then for
  // the far one.
  auto limit = region.begin();
  for (const float distance : {kNearRegionDistance, kFarRegionDistance}) {
    *limit++ = Vsda_ScanBorder(handle, {0, 0, 1, rows}, distance, &VsdaPoint::x, 0);
    *limit++ = Vsda_ScanBorder(handle, {0, 0, columns, 1}, distance, &VsdaPoint::y, 0);
    *limit++ = Vsda_ScanBorder(handle, {columns - 1, 0, columns, rows}, distance, &VsdaPoint::x, working.width - 1);
    *limit++ = Vsda_ScanBorder(handle, {0, rows - 1, columns, rows}, distance, &VsdaPoint::y, working.height - 1);
  }
  return region;
}

}  // namespace zeph
