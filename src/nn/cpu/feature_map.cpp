/*
 * Allocates the float blocks behind feature maps and adds per-channel biases. Sizes are checked in
 * 64 bits before they are narrowed or turned into bytes.
 */
#include "nn/cpu/feature_map.h"

#include <algorithm>

#include "base/vectorised.h"
#include "platform/memory.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void AddConstant(float* values, int count, float addend) {
  for (int i = 0; i < count; ++i) values[i] += addend;
}

}  // namespace

static_assert(kMemAlignment % 16 == 0);

void* qvFastMalloc_Align16Byte(size_t bytes) { return PMemAlloc(nullptr, bytes); }

void qvFastFree_Align16Byte(void* block) { PMemFree(nullptr, block); }

QvrtFloats qvAllocFloats(int64_t count) {
  if (count < 0 || count > kQvrtMaxElements) return nullptr;
  return QvrtFloats(static_cast<float*>(qvFastMalloc_Align16Byte(count * sizeof(float))));
}

bool QvrtScratchImg::allocate(int64_t channelCount, int64_t height, int64_t width) {
  *this = {};
  const auto [smallest, largest] = std::minmax({channelCount, height, width});
  // The sides are bounded before they are multiplied: two of at most 2^28 give at most 2^56, which
  // fits 64 bits.
  if (smallest < 0 || largest > kQvrtMaxElements || height * width > kQvrtMaxElements) return false;
  iImgDims = 3;
  iImgChnl = static_cast<int32_t>(channelCount);
  iImgHgt = static_cast<int32_t>(height);
  iImgWth = static_cast<int32_t>(width);
  iImgPitch = qvPlanePitch(iImgHgt, iImgWth);
  block_ = qvAllocFloats(channelCount * iImgPitch);
  pfImgData = block_.get();
  return pfImgData != nullptr;
}

void qvAddBias_neon(const QvrtImg& image, const float* bias) {
  // Using the area instead of the pitch leaves the undefined floats at the end of a plane alone.
  for (int c = 0; c < image.iImgChnl; ++c) AddConstant(image.plane(c), image.area(), bias[c]);
}

}  // namespace zeph
