// Creating device memory, and moving floats between it and the host. Every transfer blocks until it is done.
#pragma once

#include "base/owners.h"
#include "nn/opencl/environment.h"
#include "nn/opencl/tensor.h"

namespace zeph {

// Unless it says otherwise, each gives 0 or the driver's code.

QvrtStatus qvCreateBufferCL(const QvrtClEnv& env, size_t bytes, QvrtClMem& buffer);

/// No values give an array without a buffer. Gives QVRT_CL_ERR_WEIGHTS without host memory.
QvrtStatus qvCreateFloatBufferCL(const QvrtClEnv& env, std::span<const float> values, QvrtClParamBuf& array);

/// `rows` are the weights, as wide as a row of the image: a multiple of 4.
QvrtStatus qvCreateWeightImageCL(const QvrtClEnv& env, const Plane<float>& rows, QvrtClWeightImage& weights);

/// An image for feature maps up to these sides, with its height and its slices rounded up to even.
QvrtStatus qvCreateFeatureImageCL(const QvrtClEnv& env, const QvrtClTensor& sides, QvrtClImage& image);

/// Fills the tensor from planes whose rows are its pitch apart.
QvrtStatus qvWriteInputImageCL(const QvrtClEnv& env, const float* planes, const QvrtClTensor& tensor);

/// A tensor's image, mapped for reading until unmap() or the end of its scope.
class QvrtClMapping {
 public:
  QvrtClMapping(const QvrtClEnv& env, const QvrtClTensor& tensor);
  QvrtClMapping(const QvrtClMapping&) = delete;
  QvrtClMapping& operator=(const QvrtClMapping&) = delete;
  ~QvrtClMapping() { unmap(); }

  bool failed() const { return !data_; }
  const float* row(int channel, int y) const {
    return reinterpret_cast<const float*>(data_ + channel * slicePitch_ + y * rowPitch_);
  }

  QvrtStatus unmap();

 private:
  cl_command_queue queue_;
  cl_mem image_;
  size_t rowPitch_ = 0;  // both in bytes
  size_t slicePitch_ = 0;
  uint8_t* data_ = nullptr;
};

/// Copies the tensor to rows and planes that lie so many floats apart. Gives 0 or QVRT_CL_ERR_IMAGE.
QvrtStatus qvReadImageCL(const QvrtClEnv& env, const QvrtClTensor& tensor, float* planes, ptrdiff_t rowPitch,
                         ptrdiff_t planePitch);

}  // namespace zeph
