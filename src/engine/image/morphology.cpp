/*
 * Runs maximum and minimum filters over byte planes, split into bands of rows for the task pool.
 * The named functions each fix one extremum and one element and go through Morph, from a source to
 * a separate destination. ImgPlane_Morph chains passes instead, alternating between the plane and
 * a scratch plane of the same size.
 */
#include "engine/image/morphology.h"

#include "base/bands.h"
#include "base/extremum.h"

namespace zeph {
namespace {

Result Morph(TaskPool* pool, Extremum which, const StructuringElement& element, ConstView<uint8_t> src,
             View<uint8_t> dst) {
  // Bands share one source, and a neighbourhood reaches into rows of the next band. Writing into
  // the source would therefore let one band read rows that another has already filtered.
  return RunBands(pool, src.height, [&](RowRange rows) { return Extremum_FilterRows(which, element, src, dst, rows); });
}

}  // namespace

Result ImgPlane_Dilate3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMax, kElementRect3, src, dst);
}

Result ImgPlane_Erode3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementRect3, src, dst);
}

Result ImageMat_DilateRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMax, kElementRect5, src, dst);
}

Result ImageMat_ErodeRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementRect5, src, dst);
}

Result ImageMat_ErodeRound5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementRound5, src, dst);
}

Result ImageMat_DilateRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMax, kElementRect7, src, dst);
}

Result ImageMat_ErodeRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementRect7, src, dst);
}

Result ImageMat_DilateEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMax, kElementEllipse7, src, dst);
}

Result ImageMat_ErodeEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementEllipse7, src, dst);
}

Result ImageMat_DilateEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMax, kElementEllipse9, src, dst);
}

Result ImageMat_ErodeEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Morph(pool, Extremum::kMin, kElementEllipse9, src, dst);
}

Result ImgPlane_Morph(TaskPool* pool, View<uint8_t> plane, std::initializer_list<MorphPass> passes) {
  constexpr int kMorphBands = 4;
  Plane<uint8_t> scratch;
  // A failure here leaves the plane as it was; one in a later pass can leave it holding an
  // intermediate result.
  RETURN_IF_FAILED(scratch.allocate(plane.size()));
  View<uint8_t> src = plane, dst = scratch;
  for (const MorphPass& pass : passes) {
    // A pass whose count is zero or less is skipped.
    for (int i = 0; i < pass.times; ++i) {
      const auto filter = [&](RowRange rows) { return Extremum_FilterRows(pass.which, pass.element, src, dst, rows); };
      RETURN_IF_FAILED(RunBands(pool, kMorphBands, plane.height, filter));
      // After each run the newest result is in src. A dilation done twice and an erosion done once
      // go plane to scratch, scratch to plane, plane to scratch.
      std::swap(src, dst);
    }
  }
  // After an odd number of runs the result is in the scratch plane and must be brought back; after
  // an even number src is already the plane.
  View_Copy(src, plane);
  return POK;
}

}  // namespace zeph
