/*
 * Turns planes, matrices and face rectangles between the capture's orientation and the matcher's.
 * The plane functions share one helper that copies at degree 0 and otherwise calls the rotation
 * for the pixel type. They turn by `degree` on the way in, while the functions for results turn by
 * 360 - degree, so that 90 is undone by 270.
 */
#include "engine/drivers/disparity/orientation.h"

#include "base/rotate/rotate.h"
#include "detect/segment/detections.h"
#include "engine/image/plane_rotate.h"

namespace zeph {
namespace {

// T is deduced from `turn` and `dst` alone; the identity type keeps `src` out of it, so that a
// plain View can convert to a ConstView.
template <typename T>
Result CopyOrTurn(Result (*turn)(TaskPool*, int, ConstView<T>, View<T>), TaskPool* pool,
                  ConstView<std::type_identity_t<T>> src, View<T> dst, int degree) {
  if (degree != 0) return turn(pool, degree, src, dst);
  View_Copy(src, dst);
  return POK;
}

}  // namespace

Result DispDriver_RotatePlane(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int degree) {
  return CopyOrTurn(ImgPlane_RotateU8, pool, src, dst, degree);
}

Result RotateYUVAndColor(TaskPool* pool, const WorkingPlanes& src, const WorkingPlanes& dst, int degree) {
  RETURN_IF_FAILED(DispDriver_RotatePlane(pool, src.luma, dst.luma, degree));
  RETURN_IF_FAILED(CopyOrTurn(ImgPlane_RotateUV, pool, src.chroma, dst.chroma, degree));
  // An empty target colour plane means that no colour is wanted, whatever `src` holds.
  return dst.color.empty() ? Result{POK} : CopyOrTurn(ImgPlane_RotateBGR24, pool, src.color, dst.color, degree);
}

Result RotateYUVAndGray(TaskPool* pool, const RectifiedPlanes& src, const RectifiedPlanes& dst, int degree) {
  RETURN_IF_FAILED(RotateYUVAndColor(pool, {src.mainY, src.mainUV, {}}, {dst.mainY, dst.mainUV, {}}, degree));
  return DispDriver_RotatePlane(pool, src.auxY, dst.auxY, degree);
}

Result DispDriver_RotateMat(TaskPool* pool, ImageMat& mat, int degree) {
  if (degree == 0) return POK;
  if (!Rotate_IsTurn(degree)) return PERR_UNSUPPORTED;
  ImageMat turned;
  RETURN_IF_FAILED(ImageMat_CreateFromSize(turned, Rotate_TurnedSize(mat.size(), degree), IMT_U8C1));
  RETURN_IF_FAILED(ImgPlane_RotateU8(pool, 360 - degree, mat.view(), turned.view()));
  // The turn cannot happen in place, as the sides swap at 90 and 270 degrees, so `mat` is replaced
  // and takes on the new size. After a failure above it is still unturned.
  mat = turned;
  return POK;
}

// The two spans run in parallel, so `codes` needs at least as many entries as `faces`.
void DispDriver_RotateFaces(std::span<Rect> faces, std::span<int32_t> codes, Size map, int degree) {
  for (size_t i = 0; i < faces.size(); ++i) {
    faces[i] = Detection_TurnRect(faces[i], map, 360 - degree);
    codes[i] = Detection_TurnFaceCode(codes[i], 360 - degree);
  }
}

}  // namespace zeph
