/*
 * Creates OpenCL buffers and images through the qvOclCall table and moves floats in and out of
 * them. Four floats share one RGBA texel, so image widths count texels, and a tensor's channels
 * become the slices of an image array. Uploads take host rows without gaps, while reading maps the
 * image and copies row by row, because the driver chooses the pitches of a mapping. Each new
 * object goes straight into the caller's owner, and the driver's status is returned beside it.
 */
#include "nn/opencl/transfer.h"

#include <array>

#include "base/numeric.h"
#include "base/owners.h"
#include "nn/opencl/super_net.h"

namespace zeph {
namespace {

constexpr cl_image_format kFourFloats = {CL_RGBA, CL_FLOAT};
constexpr size_t kOrigin[3] = {};
constexpr size_t kParamAlignment = 8;  // floats

std::array<size_t, 3> Region(int32_t texels, int32_t height, int32_t slices) {
  return {static_cast<size_t>(texels), static_cast<size_t>(height), static_cast<size_t>(slices)};
}

QvrtStatus CreateImage(const QvrtClEnv& env, cl_mem_flags access, cl_mem_object_type type,
                       const std::array<size_t, 3>& region, QvrtClMem& image) {
  cl_image_desc description = {};
  description.image_type = type;
  description.image_width = region[0];
  description.image_height = region[1];
  // A plain 2D image leaves the array size at the zero set above; only an array has slices.
  if (type == CL_MEM_OBJECT_IMAGE2D_ARRAY) description.image_array_size = region[2];
  cl_int status = 0;
  image.reset(qvOclCall.clCreateImage(env.context, access | CL_MEM_ALLOC_HOST_PTR, &kFourFloats, &description, nullptr,
                                      &status));
  return status;
}

/// From rows and slices without gaps.
QvrtStatus WriteImage(const QvrtClEnv& env, const QvrtClMem& image, const std::array<size_t, 3>& region,
                      const float* values) {
  // Zero pitches tell the driver that rows and slices are packed. The blocking write lets the
  // caller free the values on return.
  return qvOclCall.clEnqueueWriteImage(env.queue, image.get(), CL_TRUE, kOrigin, region.data(), 0, 0, values, 0,
                                       nullptr, nullptr);
}

}  // namespace

QvrtStatus qvCreateBufferCL(const QvrtClEnv& env, size_t bytes, QvrtClMem& buffer) {
  cl_int status = 0;
  buffer.reset(
      qvOclCall.clCreateBuffer(env.context, CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, bytes, nullptr, &status));
  return status;
}

QvrtStatus qvCreateFloatBufferCL(const QvrtClEnv& env, std::span<const float> values, QvrtClParamBuf& array) {
  // The array keeps the unpadded count, although its buffer may be longer.
  array = {static_cast<int32_t>(values.size())};
  if (values.empty()) return 0;
  // Zeros fill the buffer up to a multiple of 8 floats: 10 values become 16 floats, or 64 bytes.
  Buffer<float> padded;
  if (padded.allocateZeroed(AlignUp(values.size(), kParamAlignment)) != POK) return QVRT_CL_ERR_WEIGHTS;
  std::copy(values.begin(), values.end(), padded.begin());
  const size_t bytes = padded.span().size_bytes();
  RETURN_IF_FAILED(qvCreateBufferCL(env, bytes, array.buffer));
  return qvOclCall.clEnqueueWriteBuffer(env.queue, array.buffer.get(), CL_TRUE, 0, bytes, padded.data(), 0, nullptr,
                                        nullptr);
}

QvrtStatus qvCreateWeightImageCL(const QvrtClEnv& env, const Plane<float>& rows, QvrtClWeightImage& weights) {
  weights = {rows.height, rows.width};
  // A width of 12 weights gives 3 texels; a remainder of the division would have no texel.
  const auto region = Region(rows.width / 4, rows.height, 1);
  RETURN_IF_FAILED(CreateImage(env, CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, region, weights.image));
  return WriteImage(env, weights.image, region, rows.row(0));
}

QvrtStatus qvCreateFeatureImageCL(const QvrtClEnv& env, const QvrtClTensor& sides, QvrtClImage& image) {
  image.slices = AlignUp(sides.channels, 2);
  image.height = AlignUp(sides.height, 2);
  image.width = sides.pitch();
  return CreateImage(env, CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D_ARRAY,
                     Region(sides.texels(), image.height, image.slices), image.image);
}

QvrtStatus qvWriteInputImageCL(const QvrtClEnv& env, const float* planes, const QvrtClTensor& tensor) {
  // The region spans only the tensor's own height and channels, so the rows and slices added by
  // rounding up to even stay unwritten.
  return WriteImage(env, tensor.image->image, Region(tensor.texels(), tensor.height, tensor.channels), planes);
}

// Holds the queue and the image as raw handles, so both must outlive the mapping. If the driver
// reports an error, data_ stays null and failed() tells so.
QvrtClMapping::QvrtClMapping(const QvrtClEnv& env, const QvrtClTensor& tensor)
    : queue_(env.queue), image_(tensor.image->image.get()) {
  const auto region = Region(tensor.texels(), tensor.height, tensor.channels);
  cl_int status = 0;
  void* data = qvOclCall.clEnqueueMapImage(queue_, image_, CL_TRUE, CL_MAP_READ, kOrigin, region.data(), &rowPitch_,
                                           &slicePitch_, 0, nullptr, nullptr, &status);
  if (status == 0) data_ = static_cast<uint8_t*>(data);
}

QvrtStatus QvrtClMapping::unmap() {
  if (!data_) return 0;
  // data_ is cleared whatever the driver answers, so the destructor does not unmap a second time.
  return qvOclCall.clEnqueueUnmapMemObject(queue_, image_, std::exchange(data_, nullptr), 0, nullptr, nullptr);
}

QvrtStatus qvReadImageCL(const QvrtClEnv& env, const QvrtClTensor& tensor, float* planes, ptrdiff_t rowPitch,
                         ptrdiff_t planePitch) {
  QvrtClMapping mapping(env, tensor);
  if (mapping.failed()) return QVRT_CL_ERR_IMAGE;
  for (int c = 0; c < tensor.channels; ++c) {
    for (int y = 0; y < tensor.height; ++y) {
      // The mapping's pitches count bytes, those of `planes` floats: with a row pitch of 8 and a
      // plane pitch of 48, row 2 of channel 1 starts at float 64.
      std::copy_n(mapping.row(c, y), tensor.width, planes + c * planePitch + y * rowPitch);
    }
  }
  // Unmapped by hand because the destructor would drop the status.
  return mapping.unmap() == 0 ? 0 : QVRT_CL_ERR_IMAGE;
}

}  // namespace zeph
