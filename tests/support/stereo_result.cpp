// Apart from the scene, which also serves programs that do not link the matcher.
#include <cmath>

#include "support/stereo_scene.h"

namespace zeph::test {

Result StereoResult::match(TaskPool* pool, const StereoStageInput& input, int mode, uint32_t kind,
                           const DepthCamInput* depth, MemMgr* memory) {
  StereoMatchParam param;
  RETURN_IF_FAILED(Stereo_SetMatchParams(&param, mode));
  if (kind != 0) param.kind = kind;
  return Stereo_CalcDisparity(pool, memory, input, depth, param,
                              {&count, &offset, &checked, &raw, &confidence, &texture});
}

double StereoResult::disparityAt(int x, int y) const {
  const int level = checked.view().at(x, y);
  // Level 0 marks a pixel without a result; from 255 downward the disparity rises from -offset.
  // With count 64 and offset 8, level 255 gives -8 and level 1 gives 254 * 64 / 255 - 8, about
  // 55.7.
  return level == 0 ? NAN : (255 - level) * count / 255.0 - offset;
}

double StereoResult::shareCorrect(const TwoPlaneScene& scene, RowRangeList rows) const {
  constexpr int kMargin = 6;  // pixels
  int clear = 0, correct = 0;
  for (int y = 0; y < scene.size.height; ++y) {
    for (int x = 0; x < scene.size.width; ++x) {
      // Both ends of the margin must lie in the row's range, so a pixel near the border of the
      // region is not judged.
      if (!rows.empty() && !(rows[y].contains(x - kMargin) && rows[y].contains(x + kMargin))) continue;
      if (!scene.isClear(x, y, kMargin)) continue;
      ++clear;
      // A missing disparity is NaN, for which the comparison is false, so a hole counts as wrong.
      correct += std::abs(disparityAt(x, y) - scene.disparityAt(x, y)) <= 1;
    }
  }
  return double(correct) / clear;
}

}  // namespace zeph::test
