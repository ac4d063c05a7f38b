// What all front ends of the conversions share: the checks, and the one walk over the pixels.
#pragma once

#include "base/convert/convert.h"
#include "base/convert/kernel_table.h"
#include "base/task_pool.h"

namespace zeph {

struct ImgCvtJob {
  const ImgCvtKernel& kernel;
  const PlaneImage& src;
  const PlaneImage& dst;
  uint8_t alpha = 255;
  ChromaExtent extent = ChromaExtent::kRoundedDown;
};

/// Checks the images and converts them in row bands, whose number changes no byte. The rules and results are those of
/// base/convert/convert.h.
int32_t ImgCvt_Perform(TaskPool* pool, int bandCount, const ImgCvtJob& job);

}  // namespace zeph
