#include "nn/opencl/host_layers.h"
#include "nn/opencl/launch.h"
#include "nn/opencl/pool.h"
#include "nn/opencl/transfer.h"
#include "nn/pixel_input.h"

namespace zeph {
namespace {

/// Added to the codes of the conversion that both back ends share.
constexpr QvrtStatus kConversionCodeBase = 0x1100000;

/// Values on the host, with the distances between neighbours in each direction.
template <typename T>
struct StridedPlanes {
  const T* data;
  ptrdiff_t channelStep;
  ptrdiff_t rowStep;
  ptrdiff_t columnStep = 1;
};

/// Brings a caller's image into the layout of the tensor's image, copying as little as it can.
class HostInput {
 public:
  HostInput(QvrtClInpImgLayer& layer, const QvrtClTensor& tensor) : layer_(layer), tensor_(tensor) {}

  const float* planes() const { return planes_; }

  QvrtStatus convert(const NetImgInfCL& image) {
    const uint32_t layout = layer_.iPixelFmt;
    const bool isFloat = image.uiDataType == QVRT_NET_DATA_FLOAT;
    if (!image.pvdImgData || (!isFloat && image.uiDataType != QVRT_NET_DATA_U8)) return QVRT_CL_ERR_INPUT_FORMAT;
    const auto* bytes = static_cast<const uint8_t*>(image.pvdImgData);
    const auto* floats = static_cast<const float*>(image.pvdImgData);
    if (!isFloat && layout != QVRT_PIXEL_R_G_B) return convertPacked(bytes, image);

    const ptrdiff_t channels = tensor_.channels, height = tensor_.height, width = tensor_.width;
    if (image.iImgChnl != channels || image.iImgHgt != height || image.iImgWth != width)
      return QVRT_CL_ERR_INPUT_FORMAT;
    if (!isFloat) return copy<uint8_t>({bytes, height * width, width});
    if (layout == QVRT_PIXEL_RGB) return copy<float>({floats, 1, width * channels, channels});
    if ((layout != QVRT_PIXEL_R_G_B && layout != QVRT_PIXEL_GRAY) || image.iImgPitch < width) {
      return QVRT_CL_ERR_INPUT_FORMAT;
    }
    return adoptOrCopy(floats, image.iImgPitch);
  }

 private:
  /// Host buffers are made once and kept with the net.
  QvrtStatus provide(Buffer<float>& buffer, int32_t rowPitch) const {
    const size_t size = static_cast<size_t>(tensor_.channels) * tensor_.height * rowPitch;
    return !buffer.empty() || buffer.allocateZeroed(size) == POK ? 0 : QVRT_CL_ERR_HOST_BUFFER;
  }

  template <typename T>
  QvrtStatus copy(const StridedPlanes<T>& source) {
    RETURN_IF_FAILED(provide(layer_.pitchedPlanes, tensor_.pitch()));
    float* target = layer_.pitchedPlanes.data();
    planes_ = target;
    for (int c = 0; c < tensor_.channels; ++c) {
      for (int y = 0; y < tensor_.height; ++y, target += tensor_.pitch()) {
        const T* row = source.data + c * source.channelStep + y * source.rowStep;
        for (int x = 0; x < tensor_.width; ++x) target[x] = row[x * source.columnStep];
      }
    }
    return 0;
  }

  QvrtStatus adoptOrCopy(const float* source, ptrdiff_t rowPitch) {
    if (rowPitch != tensor_.width || rowPitch != tensor_.pitch()) {
      return copy<float>({source, rowPitch * tensor_.height, rowPitch});
    }
    planes_ = source;
    return 0;
  }

  QvrtStatus convertPacked(const uint8_t* pixels, const NetImgInfCL& image) {
    RETURN_IF_FAILED(provide(layer_.densePlanes, tensor_.width));
    const QvrtFloatPlanes dense = {layer_.densePlanes.data(), tensor_.channels, tensor_.height, tensor_.width,
                                   ptrdiff_t{tensor_.height} * tensor_.width};
    const QvrtStatus status =
        qvResizePixelsToPlanar(pixels, image.iImgChnl, image.iImgWth, image.iImgHgt, layer_.iPixelFmt, dense);
    if (status == QVRT_ERR_RESIZE_BUFFER) return QVRT_CL_ERR_HOST_BUFFER;  // by now it can only mean no memory
    return status != 0 ? kConversionCodeBase + status : adoptOrCopy(dense.data, tensor_.width);
  }

  QvrtClInpImgLayer& layer_;
  const QvrtClTensor& tensor_;
  const float* planes_ = nullptr;
};

QvrtStatus qvSubMeanAndNorm_cl(QvrtClNetCtx& ctx, const QvrtClInpImgLayer& layer, const QvrtClTensor& in,
                               const QvrtClTensor& out) {
  const auto launch = [&](QvrtClSlot slot) {
    return qvLaunchCL(ctx, slot, {out.texels(), out.height, out.channels}, {8, 8, 8},
                      {in, out, layer.stMeanBuf, layer.stNormBuf});
  };
  if (layer.bMean == 1 && layer.bNorm == 1) return launch("qvSubMeanMulNormKernel");
  if (layer.bMean == 1) return launch("qvSubMeanKernel");
  if (layer.bNorm == 1) return launch("qvMulNormKernel");
  return QVRT_CL_ERR_MEAN_NORM;
}

}  // namespace

QvrtStatus qvInpImgLayer_cl(QvrtClNetCtx& ctx, QvrtClInpImgLayer& layer, const NetImgInfCL& image,
                            const QvrtClTensor& out) {
  HostInput input(layer, out);
  RETURN_IF_FAILED(input.convert(image));
  if (layer.bMean == 0 && layer.bNorm == 0) return qvWriteInputImageCL(*ctx.stEnv, input.planes(), out);

  QvrtClScratch raw;
  RETURN_IF_FAILED(raw.borrow(ctx, layer.uTmpTag, out));
  RETURN_IF_FAILED(qvWriteInputImageCL(*ctx.stEnv, input.planes(), raw));
  return qvSubMeanAndNorm_cl(ctx, layer, raw, out);
}

}  // namespace zeph
