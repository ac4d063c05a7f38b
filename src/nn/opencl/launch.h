// The one way in which executors launch kernels:
//
//   qvLaunchCL(ctx, "qvDropOutKernel", {in.texels(), in.height, in.channels}, {8, 8, 8}, {in, scale, out});
//
// Launch i of a pass uses entry i of the net's kernel cache, whose arguments are set only when it is created. So an
// executor must make the same launches, with the same arguments, in every pass.
#pragma once

#include <cstring>
#include <initializer_list>

#include "nn/opencl/context.h"
#include "nn/opencl/program_table.h"

namespace zeph {

/// Work items along x, y and z.
struct QvrtClWorkSize {
  int32_t x = 1;
  int32_t y = 1;
  int32_t z = 1;
};

/// As a local size: the driver chooses.
inline constexpr QvrtClWorkSize kQvrtClAnyLocalSize = {0, 0, 0};

/// The value of one kernel argument.
class QvrtClArgument {
 public:
  QvrtClArgument(int32_t value) { store(value); }
  QvrtClArgument(float value) { store(value); }
  QvrtClArgument(const std::array<int32_t, 4>& int4) { store(int4); }
  QvrtClArgument(const std::array<int32_t, 8>& int8) { store(int8); }
  QvrtClArgument(const std::array<float, 4>& float4) { store(float4); }
  QvrtClArgument(const QvrtClMem& memory) { store(memory.get()); }
  QvrtClArgument(const QvrtClParamBuf& array) : QvrtClArgument(array.buffer) {}
  QvrtClArgument(const QvrtClWeightImage& weights) : QvrtClArgument(weights.image) {}
  /// The tensor's image, as an image2d_array_t.
  QvrtClArgument(const QvrtClTensor& tensor) { store(tensor.image ? tensor.image->image.get() : nullptr); }

  const void* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  template <typename T>
  void store(const T& value) {
    size_ = sizeof(T);
    std::memcpy(bytes_, &value, size_);
  }

  alignas(32) uint8_t bytes_[32];
  size_t size_;
};

/// A tensor's real sizes as an int4 argument: width in columns, height, channels, 0.
inline std::array<int32_t, 4> qvSidesCL(const QvrtClTensor& tensor) {
  return {tensor.width, tensor.height, tensor.channels, 0};
}

/// Enqueues one kernel. The next entry of the net's local-size list, while there is one, replaces `local`; the marks
/// of the program make exceptions. `global` is rounded up to a multiple of the local size, so every kernel gets it
/// unrounded as a last argument `int4 grid`, after `arguments`, and must skip the work items beyond it.
///
/// Gives QVRT_CL_ERR_FORWARD when the kernel cache is full, or the driver's code.
QvrtStatus qvLaunchCL(QvrtClNetCtx& ctx, QvrtClSlot slot, QvrtClWorkSize global, QvrtClWorkSize local,
                      std::span<const QvrtClArgument> arguments);

inline QvrtStatus qvLaunchCL(QvrtClNetCtx& ctx, QvrtClSlot slot, QvrtClWorkSize global, QvrtClWorkSize local,
                             std::initializer_list<QvrtClArgument> arguments) {
  return qvLaunchCL(ctx, slot, global, local, std::span(arguments.begin(), arguments.size()));
}

/// Submits the queue without waiting for it.
inline void qvFlushCL(const QvrtClNetCtx& ctx) { qvOclCall.clFlush(ctx.stEnv->queue); }

}  // namespace zeph
