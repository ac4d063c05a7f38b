// UpSample and the two bilinear resizes.
#include <algorithm>
#include <cmath>

#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/executors.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kUpSample = {"qvUpSample2xKernel"};
constexpr QvrtClLauncher kHalve = {"qvResizeDown2Kernel"};
constexpr QvrtClLauncher kQuarter = {"qvResizeDown4Kernel"};
constexpr QvrtClLauncher kBilinear = {"qvResizeBilinearKernel"};
constexpr QvrtClLauncher kAlignFar = {"qvResizeAlignImageKernel"};
constexpr QvrtClLauncher kAlignNear = {"qvResizeAlignBufferKernel"};

constexpr float kRatioTolerance = 0.001f;

/// Input positions per output position.
struct Ratios {
  Ratios(const QvrtClTensor& in, const QvrtClTensor& out, bool alignCorners)
      : across(along(in.width, out.width, alignCorners)), down(along(in.height, out.height, alignCorners)) {}

  static float along(int32_t from, int32_t to, int32_t inset) {
    return to == inset ? 0 : static_cast<float>(from - inset) / static_cast<float>(to - inset);
  }

  float largest() const { return std::max(across, down); }
  bool areBoth(float ratio) const {
    return std::abs(down - ratio) < kRatioTolerance && std::abs(across - ratio) < kRatioTolerance;
  }

  float across;
  float down;
};

QvrtStatus Resize(QvrtClNetCtx& ctx, const QvrtClLauncher& kernel, const Ratios& ratios, const QvrtClTensor& in,
                  const QvrtClTensor& out) {
  return qvLaunchTilesCL(ctx, kernel, out, in, out, qvSidesCL(in), ratios.across, ratios.down);
}

QvrtStatus qvUpSampleCheck_cl(const QvrtClUpSampleLayer& layer, const QvrtClTensor& in, const QvrtClTensor& out) {
  const bool fits = out.height == int64_t{in.height} * layer.iStride && out.width == int64_t{in.width} * layer.iStride;
  const bool hasScales = layer.stScale.count == 1 || layer.stScale.count >= in.channels;
  return fits && hasScales ? 0 : QVRT_CL_ERR_UPSAMPLE_SIDES;
}

}  // namespace

QvrtStatus qvUpSampleLayer_cl(QvrtClNetCtx& ctx, const QvrtClUpSampleLayer& layer, const QvrtClTensor& in,
                              const QvrtClTensor& out) {
  RETURN_IF_FAILED(qvUpSampleCheck_cl(layer, in, out));
  if (layer.iStride != 2) return QVRT_CL_ERR_UPSAMPLE_STRIDE;
  return qvLaunchTilesCL(ctx, kUpSample, in, in, out, layer.stScale, layer.stScale.count);
}

QvrtStatus qvResizeBilinearLayer_cl(QvrtClNetCtx& ctx, const QvrtClResizeBilinearLayer& layer, const QvrtClTensor& in,
                                    const QvrtClTensor& out) {
  if (layer.iAlignCorners != 0 && layer.iAlignCorners != 1) return QVRT_CL_ERR_GEOMETRY;
  const bool aligns = layer.iAlignCorners == 1;
  const Ratios ratios(in, out, aligns);
  const bool halves = !aligns && ratios.areBoth(2), quarters = !aligns && ratios.areBoth(4);
  if (ratios.largest() > 2 + kRatioTolerance && !quarters) return QVRT_CL_ERR_GEOMETRY;
  const QvrtClLauncher& kernel = halves ? kHalve : quarters ? kQuarter : kBilinear;
  return Resize(ctx, kernel, ratios, in, out) == 0 ? 0 : QVRT_CL_ERR_RESIZE_LAUNCH;
}

QvrtStatus qvResizeAlignLayer_cl(QvrtClNetCtx& ctx, const QvrtClResizeAlignLayer& layer, const QvrtClTensor& in,
                                 const QvrtClTensor& out) {
  const Ratios ratios(in, out, layer.iAlignCorners == 1);
  return Resize(ctx, ratios.largest() > 4 ? kAlignFar : kAlignNear, ratios, in, out);
}

}  // namespace zeph
