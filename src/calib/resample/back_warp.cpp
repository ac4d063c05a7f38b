#include "calib/resample/back_warp.h"

#include <optional>

#include "base/bands.h"
#include "base/vectorised.h"
#include "calib/geometry/coordinate_maps.h"

namespace zeph {
namespace {

/// The splat buffers have a rim that takes a whole block. A target outside the destination is moved onto it, so the
/// splat itself tests nothing.
constexpr int kRim = 2;
constexpr int32_t kOffsetOnRim = 0;

/// How planes lie relative to the maps: whether their axes are exchanged, and which of them runs backward.
struct Orientation {
  bool transposed, flipX, flipY;
};

std::optional<Orientation> OrientationOf(int degree) {
  switch (degree) {
    case 0:
      return Orientation{false, false, false};
    case 90:
      return Orientation{true, true, false};
    case 180:
      return Orientation{false, true, true};
    case 270:
      return Orientation{true, false, true};
    default:
      return std::nullopt;
  }
}

/// A column or a row of the splat buffer for a map value.
struct TargetAxis {
  int length;
  bool flipped;

  int operator()(float value) const {
    const auto end = static_cast<float>(length);
    const float target = flipped ? end - 1 - value : value;
    return static_cast<int>(target > -kRim ? std::min(target, end) : -kRim) + kRim;  // NaN lands on the rim
  }
};

/// The map entries of one row of the planes lie `step` apart.
ZEPH_VECTORISED void FindTargetsRow(const float* __restrict xs, const float* __restrict ys, ptrdiff_t step,
                                    RowRange columns, TargetAxis column, TargetAxis row, int32_t* __restrict offsets) {
  const int pitch = column.length + 2 * kRim;
  for (int i = columns.begin; i < columns.end; ++i) offsets[i] = row(ys[i * step]) * pitch + column(xs[i * step]);
}

/// For each source pixel, where its block starts in a splat buffer. The maps are turned as they are read.
Result FindTargets(TaskPool* pool, ConstCoordinateMaps maps, Orientation turn, RowRangeList spans, Size destination,
                   View<int32_t> offsets) {
  if (turn.transposed) std::swap(maps.x, maps.y);
  const ptrdiff_t step = (turn.transposed ? maps.size().width : 1) * (turn.flipX ? -1 : 1);
  return RunBands(pool, offsets.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      RowRange columns{0, offsets.width};
      if (!spans.empty()) {
        std::fill_n(offsets.row(y), offsets.width, kOffsetOnRim);
        if (spans[y].first < 0) continue;
        columns = {spans[y].first, std::min<int>(spans[y].end, offsets.width)};
      }
      Point start{turn.flipX ? offsets.width - 1 : 0, turn.flipY ? offsets.height - 1 - y : y};
      if (turn.transposed) std::swap(start.x, start.y);
      FindTargetsRow(&maps.x.at(start.x, start.y), &maps.y.at(start.x, start.y), step, columns,
                     {destination.width, turn.flipX}, {destination.height, turn.flipY}, offsets.row(y));
    }
  });
}

/// `dst` may be `src`.
template <typename T>
void Rectify_SplatPlane(View<T> src, ConstView<int32_t> offsets, const Plane<T>& buffer, View<T> dst) {
  View_Fill(buffer, 0);
  T* const upper = buffer.row(0);
  T* const lower = buffer.row(1);
  for (int y = 0; y < src.height; ++y) {
    const T* values = src.row(y);
    const int32_t* targets = offsets.row(y);
    for (int x = 0; x < src.width; ++x) {
      const T pair[2] = {values[x], values[x]};
      const int32_t target = targets[x];
      std::memcpy(upper + target, pair, sizeof pair);
      std::memcpy(lower + target, pair, sizeof pair);
    }
  }
  View_Copy(buffer.crop({kRim, kRim, kRim + dst.width, kRim + dst.height}), dst);
}

bool AllHaveSize(const MatchResultPlanes& planes, Size size) {
  const auto fits = [&](const auto& plane) { return !plane.empty() && plane.size() == size; };
  return fits(planes.disparity) && fits(planes.confidence) && fits(planes.sideA) && fits(planes.sideB);
}

/// Without spans, whole rows are carried.
Result WarpPlanes(const EngineContext& engine, const MatchResultPlanes& src, const MatchResultPlanes& dst,
                  Orientation turn, RowRangeList spans) {
  const ConstCoordinateMaps maps = Rectify_ScaledMainMaps(engine);
  const Size grid = turn.transposed ? Size{maps.size().height, maps.size().width} : maps.size();
  const Size destination = dst.disparity.size();
  if (!AllHaveSize(src, grid) || !AllHaveSize(dst, destination)) return PERR_INVALID_ARG;

  const Size rimmed{destination.width + 2 * kRim, destination.height + 2 * kRim};
  Plane<int32_t> offsets, confidence;
  Plane<uint8_t> disparity, sideA, sideB;
  RETURN_IF_FAILED(offsets.allocate(grid));
  RETURN_IF_FAILED(confidence.allocate(rimmed));
  for (Plane<uint8_t>* buffer : {&disparity, &sideA, &sideB}) RETURN_IF_FAILED(buffer->allocate(rimmed));

  // A block may land in any row, so the unit of work is a whole plane.
  TaskPool* pool = engine.pPoolBands.get();
  RETURN_IF_FAILED(FindTargets(pool, maps, turn, spans, destination, offsets));
  return RunTasks(pool, 4, [&](int plane) {
    if (plane == 0) Rectify_SplatPlane(src.confidence, offsets, confidence, dst.confidence);
    if (plane == 1) Rectify_SplatPlane(src.disparity, offsets, disparity, dst.disparity);
    if (plane == 2) Rectify_SplatPlane(src.sideA, offsets, sideA, dst.sideA);
    if (plane == 3) Rectify_SplatPlane(src.sideB, offsets, sideB, dst.sideB);
  });
}

}  // namespace

Result Rectify_ApplyWarp(const EngineContext& engine, const MatchResultPlanes& planes, int degree) {
  const std::optional<Orientation> turn = OrientationOf(degree);
  if (!turn) return POK;
  return WarpPlanes(engine, planes, planes, *turn, {});
}

Result Rectify_ApplyWarpDiagonal(const EngineContext& engine, const MatchResultPlanes& src,
                                 const MatchResultPlanes& dst, int degree) {
  const std::optional<Orientation> turn = OrientationOf(degree);
  if (!turn) return POK;
  if (std::cmp_not_equal(engine.pDiagMap2.size(), src.disparity.height)) return PERR_INVALID_ARG;
  return WarpPlanes(engine, src, dst, *turn, engine.pDiagMap2.span());
}

}  // namespace zeph
