// The supported format pairs.
#pragma once

#include <span>

#include "base/convert/color_formulas.h"
#include "base/geometry.h"

namespace zeph {

struct ImgCvtKernel {
  PixelFormat from;
  PixelFormat to;
  ColorFormula formula = ColorFormula::kNone;
  Size minSize{2, 2};
  int taskIndex = -1;  ///< -1 when the threaded engine does not offer the pair
};

std::span<const ImgCvtKernel> ImgCvt_Kernels();

/// Null for an unsupported pair.
const ImgCvtKernel* ImgCvt_FindKernel(uint32_t from, uint32_t to);

}  // namespace zeph
