/*
 * Turns one kernel launch into OpenCL calls. qvLaunchCL first fetches a kernel with its arguments
 * set, then settles the local size, enqueues, and at last counts the launch towards a flush if the
 * program is marked for it. The cursors in QvrtClNetCtx tie a launch to its cache entry and local
 * size purely by its place in the sequence, so adding, dropping or reordering a launch shifts the
 * entries of those after it.
 */
#include "nn/opencl/launch.h"

#include "base/numeric.h"
#include "nn/opencl/super_net.h"

namespace zeph {
namespace {

QvrtStatus CreateKernel(const QvrtClNetCtx& ctx, const QvrtClProgram& program, QvrtClKernel& kernel) {
  const QvrtStatus status = ctx.stEnv.createKernel(program, kernel);
  return status != 0 && (program.marks & QVRT_CL_MASKS_ERROR) ? QVRT_CL_ERR_NO_DRIVER : status;
}

// The grid takes the index after the last argument. The codes are OR-ed, so the result is 0 only
// if no call failed; compare it with 0, not with a single code.
QvrtStatus SetArguments(cl_kernel kernel, std::span<const QvrtClArgument> arguments, QvrtClWorkSize global) {
  cl_uint index = 0;
  const auto set = [&](const QvrtClArgument& value) {
    return qvOclCall.clSetKernelArg(kernel, index++, value.size(), value.data());
  };
  QvrtStatus status = 0;
  for (const QvrtClArgument& argument : arguments) status |= set(argument);
  return status | set(std::array{global.x, global.y, global.z, 0});
}

/// Finds or makes the kernel of this launch, with its arguments set.
QvrtStatus PrepareKernel(QvrtClNetCtx& ctx, const QvrtClProgram& program, std::span<const QvrtClArgument> arguments,
                         QvrtClWorkSize global, cl_kernel& ready) {
  // One kernel for each program serves all its launches here, so its arguments are set anew each
  // time and the cache cursor stays put.
  if (program.marks & QVRT_CL_UNCACHED) {
    QvrtClKernel& kernel = ctx.uncachedKernels[program.row][program.column];
    if (!kernel) RETURN_IF_FAILED(CreateKernel(ctx, program, kernel));
    ready = kernel.get();
    return SetArguments(ready, arguments, global);
  }

  if (ctx.iKernelCursor >= ctx.iKernelCap) return QVRT_CL_ERR_FORWARD;
  QvrtClKernel& cached = ctx.ppKernelCache[ctx.iKernelCursor];
  // A filled entry is reused without comparing program, arguments or grid with those it was made
  // from.
  if (!cached) {
    QvrtClKernel kernel;  // enters the cache only when it is complete
    RETURN_IF_FAILED(CreateKernel(ctx, program, kernel));
    RETURN_IF_FAILED(SetArguments(kernel.get(), arguments, global));
    cached = std::move(kernel);
  }
  // Reached only on success: a failed creation leaves the entry empty and the cursor on it.
  ++ctx.iKernelCursor;
  ready = cached.get();
  return 0;
}

void qvGetNextLocalSizeCL(QvrtClNetCtx& ctx, QvrtClWorkSize& local) {
  if (ctx.iLocalSizeCursor >= ctx.pfLocalSize.size()) return;
  const auto& [x, y, z] = ctx.pfLocalSize[ctx.iLocalSizeCursor++];
  local = {x, y, z};
}

QvrtStatus Enqueue(cl_command_queue queue, cl_kernel kernel, QvrtClWorkSize global, QvrtClWorkSize local) {
  // One side of 0 or less is enough to leave the choice to the driver.
  const bool hasLocal = local.x > 0 && local.y > 0 && local.z > 0;
  // Gives 1, 1, 1 by the member defaults, not zeros, so the rounding below leaves the global size
  // as it is. With a local size of 4, 8, 8 a grid of 30, 17, 5 becomes 32, 24, 8.
  if (!hasLocal) local = {};
  const size_t group[] = {static_cast<size_t>(local.x), static_cast<size_t>(local.y), static_cast<size_t>(local.z)};
  const size_t items[] = {AlignUp<size_t>(global.x, group[0]), AlignUp<size_t>(global.y, group[1]),
                          AlignUp<size_t>(global.z, group[2])};
  return qvOclCall.clEnqueueNDRangeKernel(queue, kernel, 3, nullptr, items, hasLocal ? group : nullptr, 0, nullptr,
                                          nullptr);
}

void CountTowardFlush(QvrtClNetCtx& ctx) {
  // Compares the count before the increment: with 10 layers, five marked launches pass and the
  // sixth flushes.
  if (ctx.iFlushCount++ != ctx.iLayerNum / 2) return;
  qvFlushCL(ctx);
  ctx.iFlushCount = 0;
}

}  // namespace

QvrtStatus qvLaunchCL(QvrtClNetCtx& ctx, QvrtClSlot slot, QvrtClWorkSize global, QvrtClWorkSize local,
                      std::span<const QvrtClArgument> arguments) {
  const QvrtClProgram& program = slot.program();
  cl_kernel kernel = nullptr;
  RETURN_IF_FAILED(PrepareKernel(ctx, program, arguments, global, kernel));
  // A program with a fixed local size takes no entry from the list, so the list must not hold one
  // for it.
  if (!(program.marks & QVRT_CL_FIXED_LOCAL)) qvGetNextLocalSizeCL(ctx, local);
  const QvrtStatus status = Enqueue(ctx.stEnv->queue, kernel, global, local);
  if (program.marks & QVRT_CL_FLUSHES) CountTowardFlush(ctx);
  return status;
}

}  // namespace zeph
