#include "bokeh/levels/level_planes.h"

#include <cmath>

#include "base/bands.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/mat_views.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

ImageMat HeaderOver(ConstView<uint8_t> plane) {
  ImageMat mat;
  ImageMat_InitWithData(mat, const_cast<uint8_t*>(plane.data), plane.width, plane.height, static_cast<int>(plane.pitch),
                        IMT_U8C1);
  return mat;
}

}  // namespace

void LevelPlanes_Lookup(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const LevelLookup& table) {
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y)
      std::transform(src.row(y), src.row(y) + src.width, dst.row(y), [&table](uint8_t value) { return table[value]; });
  });
}

LevelLookup LevelLookup_LogRamp(double stretch) {
  constexpr double kToBase1Point6 = 2.127643145234443;
  LevelLookup table;
  for (int i = 0; i < 256; ++i)
    table[i] = SaturateCast<uint8_t>(std::log(i / 255.0 * 0.6 * stretch + 1) * kToBase1Point6 * 255 + 0.5);
  return table;
}

Result LevelPlanes_ResizeBilinear(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (dst.empty()) return POK;
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(memory, src.size(), 1, dst.size(), tables));
  ImageMat resized = HeaderOver(dst);
  return ImageMat_ResizeBilinearU8(pool, HeaderOver(src), resized, tables);
}

Result Vozirev_ScaleLevelMap(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (dst.size() != Size{2 * src.width, 2 * src.height}) return LevelPlanes_ResizeBilinear(memory, pool, src, dst);
  ImgPlane_Upscale2xU8(pool, src, dst);
  return POK;
}

}  // namespace zeph
