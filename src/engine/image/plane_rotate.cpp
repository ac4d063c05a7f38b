#include "engine/image/plane_rotate.h"

#include "base/bands.h"
#include "base/rotate/rotate.h"

namespace zeph {
namespace {

template <typename T>
Result Rotate(TaskPool* pool, int angle, ConstView<T> src, View<T> dst, bool takesZero) {
  if (!Rotate_IsTurn(angle) && !(takesZero && angle == 0)) return PERR_UNSUPPORTED;
  if (src.empty()) return POK;
  const Size turned = Rotate_TurnedSize(src.size(), angle);
  if (!dst.data || dst.width < turned.width || dst.height < turned.height) return PERR_INVALID_ARG;
  if (angle == 0) {
    View_Copy(src, dst);
    return POK;
  }
  return RunBands(pool, turned.height, [&](RowRange rows) { Rotate_Rows(angle, src, dst, rows); });
}

}  // namespace

Result ImgPlane_RotateU8(TaskPool* pool, int angle, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Rotate(pool, angle, src, dst, /*takesZero=*/false);
}

Result ImgPlane_RotateUV(TaskPool* pool, int angle, ConstView<Pixel2> src, View<Pixel2> dst) {
  return Rotate(pool, angle, src, dst, /*takesZero=*/false);
}

Result ImgPlane_RotateBGR24(TaskPool* pool, int angle, ConstView<Pixel3> src, View<Pixel3> dst) {
  return Rotate(pool, angle, src, dst, /*takesZero=*/true);
}

}  // namespace zeph
