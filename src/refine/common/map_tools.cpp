#include "refine/common/map_tools.h"

namespace zeph {
namespace {

template <typename T>
View<T> CropIfPresent(View<T> plane, const Rect& rect) {
  return plane.empty() ? plane : plane.crop(rect);
}

}  // namespace

RefineMaps DispRefine_CropMaps(const RefineMaps& maps, const Rect& rect) {
  return {CropIfPresent(maps.disparity, rect), CropIfPresent(maps.confidence, rect),   CropIfPresent(maps.sideA, rect),
          CropIfPresent(maps.sideB, rect),     CropIfPresent(maps.subjectMarks, rect), maps.scale};
}

Result DispRefine_Clone(ConstView<uint8_t> src, Plane<uint8_t>& copy) {
  RETURN_IF_FAILED(copy.allocate(src.size()));
  View_Copy(src, copy.view());
  return POK;
}

LevelHistogram DispRefine_CountLevels(ConstView<uint8_t> map) {
  LevelHistogram histogram{};
  DispRefine_ForEachPixel(map.size(), [&](int x, int y) { ++histogram[map.at(x, y)]; });
  return histogram;
}

int DispRefine_Mode(const LevelHistogram& histogram) {
  return static_cast<int>(std::ranges::max_element(histogram) - histogram.begin());
}

Result DispRefine_FillFrom(View<uint8_t> mask, Point seed, uint8_t value) {
  const Result result = ImgPlane_FloodFillU8(mask, seed, value, nullptr, 8);
  return result == PERR_INVALID_ARG ? Result{POK} : result;
}

}  // namespace zeph
