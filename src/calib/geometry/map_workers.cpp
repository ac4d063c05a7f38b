/*
 * Works out which source position each pixel of a rectified image shows. FillMaps inverts the
 * virtual camera's projection once and hands bands of rows to the pool; MapRow turns a row into
 * rays and bends them through a lens type chosen at compile time, then MaskRow tests the positions
 * just written. The two entry points differ only in that lens. A row's output depends on no other
 * row.
 */
#include "calib/geometry/map_workers.h"

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kMapBands = 4;

// A lens gives the radial factor for a normalised position (x, y), which lies (dx, dy) pixels off the principal point.

struct PolynomialLens {
  LensDistortion distortion;

  float factor(float x, float y, float, float) const { return distortion.radialFactor(x * x + y * y); }
};

struct TableLens {
  const float* factors;
  float lastRadius2;

  float factor(float, float, float dx, float dy) const {
    const float radius2 = dx * dx + dy * dy;
    // NaN fails the comparison and so takes the last entry; the cast to int below needs a finite
    // value.
    const float covered = radius2 < lastRadius2 ? radius2 : lastRadius2;  // NaN too
    return factors[static_cast<int>(covered + 0.5) >> kFactorTableShift];
  }
};

template <typename Lens>
ZEPH_VECTORISED void MapRow(const Mat3F m, const CameraIntrinsics source, const Lens lens, int row, int width,
                            float* __restrict mapX, float* __restrict mapY) {
  // The ray of column 0. Adding multiples of the column to it, rather than summing steps, keeps
  // rounding errors from growing along the row.
  const Vec3F start = Mat3_MulVec(m, {0, static_cast<float>(row), 1});
  for (int column = 0; column < width; ++column) {
    const auto along = static_cast<float>(column);
    const float perDepth = 1 / (start[2] + m[6] * along);
    const float x = (start[0] + m[0] * along) * perDepth, y = (start[1] + m[3] * along) * perDepth;
    const float dx = source.fx * x, dy = source.fy * y;
    const float factor = lens.factor(x, y, dx, dy);
    mapX[column] = source.cx + dx * factor;
    mapY[column] = source.cy + dy * factor;
  }
}

ZEPH_VECTORISED void MaskRow(const float* __restrict mapX, const float* __restrict mapY, int width, Size source,
                             uint8_t* __restrict mask) {
  const auto right = static_cast<float>(source.width - 1), bottom = static_cast<float>(source.height - 1);
  // The last pixel still counts: at a width of 640, 639 gives 1 and 639.5 gives 0. NaN gives 0.
  for (int i = 0; i < width; ++i) mask[i] = (mapX[i] >= 0) & (mapX[i] <= right) & (mapY[i] >= 0) & (mapY[i] <= bottom);
}

template <typename Lens>
Result FillMaps(TaskPool* pool, const RectifiedCamera& camera, const Lens& lens, CoordinateMaps maps,
                const MapValidity& validity) {
  const Mat3F pixelToRay = camera.pixelToRay();
  const Size size = maps.size();
  return RunBands(pool, kMapBands, size.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      MapRow(pixelToRay, camera.source, lens, y, size.width, maps.x.row(y), maps.y.row(y));
      if (!validity.mask.empty())
        MaskRow(maps.x.row(y), maps.y.row(y), size.width, validity.source, validity.mask.row(y));
    }
  });
}

}  // namespace

Result Rectify_MapDiagonal(TaskPool* pool, const RectifiedCamera& camera, CoordinateMaps maps,
                           const MapValidity& validity) {
  return FillMaps(pool, camera, PolynomialLens{camera.distortion}, maps, validity);
}

Result Rectify_MapDiagonalTable(TaskPool* pool, const RectifiedCamera& camera, const FactorTable& factors,
                                CoordinateMaps maps, const MapValidity& validity) {
  // The squared radius at which the last entry begins, so the clamped lookup ends at index size -
  // 1. The table needs at least one entry.
  const TableLens lens{factors.data(), static_cast<float>((factors.size() - 1) << kFactorTableShift)};
  return FillMaps(pool, camera, lens, maps, validity);
}

}  // namespace zeph
