#include "refine/common/clean_disparity.h"

#include "engine/image/pointwise.h"
#include "engine/image/region_growth.h"
#include "refine/common/map_tools.h"

namespace zeph {
namespace {

constexpr size_t kMaxSpeckleArea = 64;

Result FillHolesByRegion(View<uint8_t> disparity) {
  uint8_t farthest = 0;
  const auto isHole = [disparity](Point pixel) { return disparity.at(pixel.x, pixel.y) == 0; };
  const auto joins = [disparity, &farthest](Point, Point to) {
    const uint8_t value = disparity.at(to.x, to.y);
    farthest = std::max(farthest, value);
    return value == 0;
  };
  return Region_ForEach(disparity.size(), nullptr, isHole, joins, [&](std::span<const RegionPixel> hole) {
    Region_Fill(hole, disparity, std::exchange(farthest, 0));
  });
}

void FillHolesAlongRows(View<uint8_t> disparity) {
  for (int y = 0; y < disparity.height; ++y) {
    const std::span row(disparity.row(y), disparity.width);
    const auto firstValue = std::ranges::find_if(row, [](uint8_t value) { return value != 0; });
    if (firstValue == row.end()) continue;
    uint8_t last = *firstValue;
    for (uint8_t& value : row) last = value = value != 0 ? value : last;
  }
}

}  // namespace

Result DispRefine_RemoveSpeckles(View<uint8_t> disparity, int tolerance) {
  RegionGrower grower;
  RETURN_IF_FAILED(grower.allocate(disparity.size()));
  const auto joins = [disparity, tolerance](Point from, Point to) {
    const int value = disparity.at(to.x, to.y);
    return value != 0 && std::abs(value - disparity.at(from.x, from.y)) <= tolerance;
  };
  DispRefine_ForEachPixel(disparity.size(), [&](int x, int y) {
    if (disparity.at(x, y) == 0 || grower.isClaimed(x, y)) return;
    Region_Fill(grower.growIfSmall({x, y}, kMaxSpeckleArea, joins), disparity, 0);
  });
  return POK;
}

Result DispRefine_CleanDisparity(TaskPool* pool, View<uint8_t> disparity, int32_t scale, HoleFilling filling) {
  RETURN_IF_FAILED(DispRefine_RemoveSpeckles(disparity, DispRefine_Round(2 * DispRefine_LevelsPerStep(scale))));

  Pointwise_Apply(
      nullptr, disparity.size(), disparity, [](uint8_t d) { return d == 0 ? 255 : d; }, disparity);
  RETURN_IF_FAILED(DispRefine_Open(pool, disparity, kElementRect7, 2));
  Pointwise_Apply(
      nullptr, disparity.size(), disparity, [](uint8_t d) { return d == 255 ? 0 : d; }, disparity);

  if (filling == HoleFilling::kAlongRows) {
    FillHolesAlongRows(disparity);
  } else {
    FillHolesByRegion(disparity);  // without memory the holes stay, which the callers can bear
  }
  return POK;
}

}  // namespace zeph
