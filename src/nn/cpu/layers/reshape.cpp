/*
 * Copies the values of one feature map into another of a different shape, keeping their order
 * across planes. After the checks it takes one of three routes: straight from an input without
 * gaps, straight into an output without gaps, or through a temporary packed buffer when both have
 * gaps between their planes.
 */
#include "nn/cpu/layers/reshape.h"

#include <algorithm>
#include <cstdio>

#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

bool FitsItsDims(const QvrtImg& map) {
  if (map.iImgDims == 1) return map.iImgChnl == 1 && map.iImgHgt == 1;
  return map.iImgDims != 2 || map.iImgChnl == 1;
}

// A single plane has no next plane to reach, so its pitch does not matter.
bool IsDense(const QvrtImg& map) { return map.iImgChnl == 1 || map.iImgPitch == map.area(); }

}  // namespace

void qvDePitch(const QvrtImg& map, float* dense) {
  // copy_n returns the end of what it wrote, which is where the next plane starts.
  for (int c = 0; c < map.iImgChnl; ++c) dense = std::copy_n(map.plane(c), map.area(), dense);
}

void qvEnPitch(const float* dense, const QvrtImg& map) {
  for (int c = 0; c < map.iImgChnl; ++c, dense += map.area()) std::copy_n(dense, map.area(), map.plane(c));
}

QvrtStatus qvReshape_c(const QvrtImg& input, const QvrtImg& output) {
  if (!input.pfImgData || !output.pfImgData) return QVRT_ERR_RESHAPE_NULL;
  if (input.pfImgData == output.pfImgData) return QVRT_ERR_RESHAPE_SHAPE;
  if (qvElementCount(input) != qvElementCount(output)) {
    return QVRT_REFUSE(QVRT_ERR_RESHAPE_SHAPE, "Error: Reshape iInCh*iInH*iInW != iOutCh*iOutH*iOutW.\n");
  }
  if (!FitsItsDims(input) || !FitsItsDims(output)) {
    return QVRT_REFUSE(QVRT_ERR_RESHAPE_SHAPE, "Error: The dimension and channel of the reshape layer.\n");
  }
  if (input.iImgChnl < 0 || output.iImgChnl < 0) {
    std::puts(input.iImgChnl < 0 ? "qvDePitch() parameters error!" : "qvEnPitch() parameters error!");
    return QVRT_ERR_RESHAPE_SHAPE;
  }

  if (IsDense(input)) {
    qvEnPitch(input.pfImgData, output);
  } else if (IsDense(output)) {
    qvDePitch(input, output.pfImgData);
  } else {
    // Plane borders need not line up: from 2 planes of 6 to 3 planes of 4, the last two values of
    // the first plane open the second output plane.
    const QvrtFloats staging = qvAllocFloats(qvElementCount(input));
    if (!staging) return QVRT_ERR_RESHAPE_MEMORY;
    qvDePitch(input, staging.get());
    qvEnPitch(staging.get(), output);
  }
  return 0;
}

}  // namespace zeph
