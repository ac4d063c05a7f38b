#include "nn/cpu/layers/flatten.h"

#include "nn/cpu/layers/kernel_support.h"
#include "nn/cpu/layers/reshape.h"

namespace zeph {

QvrtStatus qvFlatten(const QvrtImg& input, const QvrtFlattenLayer& layer, const QvrtImg& output) {
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE(QVRT_ERR_FLATTEN_NULL, "pstInImg->pfImgData: %p, pstOutImg->pfImgData: %p\n", input.pfImgData,
                       output.pfImgData);
  }
  if (layer.iAxis < 0 || layer.iAxis >= layer.iEndAxis || layer.iEndAxis > 2) {
    return QVRT_REFUSE(QVRT_ERR_FLATTEN_SHAPE, "iAxis: %d, iEndAxis: %d\n", layer.iAxis, layer.iEndAxis);
  }
  if (qvElementCount(input) != qvElementCount(output)) return QVRT_ERR_FLATTEN_SHAPE;
  qvDePitch(input, output.pfImgData);
  return 0;
}

}  // namespace zeph
