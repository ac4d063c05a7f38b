/*
 * Turns values into shares that sum to about 1 along a chosen axis. The main routine checks its
 * arguments, decodes the axis and picks one of two kernels: one handles a row by itself, the other
 * treats many columns side by side. Channels go through the column kernel too, by viewing each
 * plane as one long row. Both kernels subtract the maximum, take exponentials and divide by their
 * sum.
 */
#include "nn/cpu/layers/softmax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/vectorised.h"
#include "base/view.h"
#include "nn/cpu/layers/approximations.h"
#include "nn/cpu/layers/axis.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void Exponentiate(float* values, int count, QvrtForm form) {
  const int fast = qvApproximatedCount(count, form);
  for (int i = 0; i < fast; ++i) values[i] = qvApproximateExp(values[i]);
  for (int i = fast; i < count; ++i) values[i] = static_cast<float>(std::exp(double{values[i]}));
}

// Subtracting the maximum leaves the shares unchanged but makes every exponent 0 or less, so large
// inputs cannot overflow: 1000 and 1001 become -1 and 0, then about 0.27 and 0.73. The width must
// be at least 1, as the maximum of an empty row cannot be read.
void SoftmaxOfRow(const float* src, float* dst, int width, QvrtForm form) {
  const float maximum = *std::max_element(src, src + width);
  qvMapValues(src, dst, width, [=](float x) { return x - maximum; });
  Exponentiate(dst, width, form);

  const int grouped = qvApproximatedCount(width, form);
  // Whole groups are summed in four separate lanes and the leftovers added after them. At width 6
  // the vector form puts one value in each lane and adds the last two. The order affects only the
  // rounding.
  float lanes[4] = {};
  for (int x = 0; x < grouped; ++x) lanes[x % 4] += dst[x];
  const float sum = std::accumulate(dst + grouped, dst + width, lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  qvMapValues(dst, dst, width, [=](float x) { return x / sum; });
}

/// One softmax down each column, a row at a time so that memory is walked in order. `scratch` holds two rows.
ZEPH_VECTORISED void SoftmaxOfColumns(ConstView<float> src, View<float> dst, float* scratch, QvrtForm form) {
  const int width = src.width;
  float* __restrict maxima = scratch;
  float* __restrict sums = scratch + width;
  // Starting at the lowest float rather than 0 gives columns of negative values their true
  // maximum.
  std::fill_n(maxima, width, std::numeric_limits<float>::lowest());
  std::fill_n(sums, width, 0.f);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) maxima[x] = src.at(x, y) > maxima[x] ? src.at(x, y) : maxima[x];
  }
  // The maxima must be complete before this pass, because with a shared buffer it overwrites the
  // source.
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) dst.at(x, y) = src.at(x, y) - maxima[x];
    Exponentiate(dst.row(y), width, form);
    for (int x = 0; x < width; ++x) sums[x] += dst.at(x, y);
  }
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) dst.at(x, y) /= sums[x];
  }
}

View<float> PlaneView(const QvrtImg& map, int channel) {
  return PackedView(map.plane(channel), map.iImgWth, map.iImgHgt);
}

// For a 4 x 2 map with 3 channels this is a view 8 wide and 3 high, so each column holds one
// pixel's channels. The pitch is converted from floats to bytes.
View<float> PlanesAsRows(const QvrtImg& map) {
  return {map.pfImgData, map.area(), map.iImgChnl, map.iImgPitch * ptrdiff_t{sizeof(float)}};
}

bool ShapesFit(const QvrtImg& input, const QvrtImg& output, QvrtForm form) {
  if (!qvSameShape(input, output)) return false;
  if (input.iImgDims != 1) return true;
  if (input.pfImgData == output.pfImgData) return form == QvrtForm::kVector || input.iImgHgt == 1;
  return input.iImgChnl == 1 && input.iImgHgt == 1;
}

QvrtStatus Softmax(const QvrtImg& input, const QvrtImg& output, int32_t axisCode, QvrtForm form) {
  if (!input.pfImgData || !output.pfImgData) return QVRT_ERR_SOFTMAX_NULL;
  const std::optional<QvrtAxis> axis = qvDecodeAxis(axisCode, input.iImgDims);
  if (!axis || !ShapesFit(input, output, form)) return QVRT_ERR_SOFTMAX_SHAPE;
  const auto [channels, height, width] = qvExtent(input, input.iImgDims);
  // Leaving here for empty maps protects the kernels, which count on at least one value.
  if (std::min({channels, height, width}) < 1) return 0;

  // Deliberate: in an image the code for W acts along H.
  if (axis == QVRT_AXIS_W && input.iImgDims < 3) {
    for (int y = 0; y < height; ++y) SoftmaxOfRow(input.row(0, y), output.row(0, y), width, form);
    return 0;
  }
  // Two floats are needed per column: 16 for a 4 x 2 plane along the channels, 8 along the height.
  // One buffer serves all planes, since the kernel refills it on each call.
  const QvrtFloats scratch = qvAllocFloats(2 * (axis == QVRT_AXIS_C ? input.area() : width));
  if (!scratch) return QVRT_ERR_SOFTMAX_MEMORY;
  if (axis == QVRT_AXIS_C) {
    SoftmaxOfColumns(PlanesAsRows(input), PlanesAsRows(output), scratch.get(), form);
  } else {
    for (int c = 0; c < channels; ++c) SoftmaxOfColumns(PlaneView(input, c), PlaneView(output, c), scratch.get(), form);
  }
  return 0;
}

}  // namespace

QvrtStatus qvSoftmax_neon(const QvrtImg& input, const QvrtImg& output, int32_t axisCode) {
  return Softmax(input, output, axisCode, QvrtForm::kVector);
}

QvrtStatus qvSoftmax_c(const QvrtImg& input, const QvrtImg& output, int32_t axisCode) {
  return Softmax(input, output, axisCode, QvrtForm::kPlain);
}

}  // namespace zeph
