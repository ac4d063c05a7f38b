// Grey dilation (maximum) and erosion (minimum) over the elements of base/extremum.h. `dst` has the size of `src` and
// does not overlap it. The only failure is PERR_NO_MEMORY.
#pragma once

#include "base/extremum.h"
#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

Result ImgPlane_Dilate3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImgPlane_Erode3x3(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRect5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRound5(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeRect7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeEllipse7(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_DilateEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result ImageMat_ErodeEllipse9(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);

struct MorphPass {
  Extremum which;
  StructuringElement element;
  int times;

  static constexpr MorphPass Dilate(const StructuringElement& element, int times = 1) {
    return {Extremum::kMax, element, times};
  }
  static constexpr MorphPass Erode(const StructuringElement& element, int times = 1) {
    return {Extremum::kMin, element, times};
  }
};

/// Runs the passes over `plane` in order and in place. PERR_NO_MEMORY.
Result ImgPlane_Morph(TaskPool* pool, View<uint8_t> plane, std::initializer_list<MorphPass> passes);

}  // namespace zeph
