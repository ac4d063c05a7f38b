/*
 * Runs a conversion in stripes on a thread pool that belongs to one engine record. Creation builds
 * the pool, wakes the processors and stores the stripe count, sixteen for four threads. A run
 * looks up the kernel by the two formats and hands it on with both images, and destruction undoes
 * the creation steps.
 */
#include "base/convert/convert_engine.h"

#include "base/convert/conversion.h"

namespace zeph {
namespace {

constexpr int kWorkers = 4;
constexpr int kStripesPerWorker = 4;

}  // namespace

struct ImgCvtEngine {
  TaskPool* pool;
  int stripeCount;
};

int32_t ImgCvt_TaskIndex(const PlaneImage& src, const PlaneImage& dst) {
  const ImgCvtKernel* kernel = ImgCvt_FindKernel(src.u32Format, dst.u32Format);
  return kernel ? kernel->taskIndex : -1;
}

ImgCvtEngine* ImgCvt_CreateEngine(MemMgr* memory) {
  Owned<TaskPool> pool = TaskPool_CreateOwned(kWorkers);
  void* record = pool ? PMemAlloc(memory, sizeof(ImgCvtEngine)) : nullptr;
  // Returning here still leaves the pool with its owner; only the last line passes it to the
  // record.
  if (!record) return nullptr;
  TaskPool_WakeCpus(pool.get());
  const int stripeCount = kStripesPerWorker * static_cast<int>(TaskPool_GetThreadCount(pool.get()));
  return new (record) ImgCvtEngine{pool.release(), stripeCount};
}

int32_t ImgCvt_Run(ImgCvtEngine* engine, const PlaneImage* src, const PlaneImage* dst, const uint8_t* alpha) {
  if (!engine || !src || !dst) return PRIM_ERR_NULL;
  if (ImgCvt_TaskIndex(*src, *dst) < 0) return PRIM_ERR_IMAGE;
  const ImgCvtKernel& kernel = *ImgCvt_FindKernel(src->u32Format, dst->u32Format);
  return ImgCvt_Perform(engine->pool, engine->stripeCount, {kernel, *src, *dst, alpha ? *alpha : uint8_t{255}});
}

int32_t ImgCvt_DestroyEngine(MemMgr* memory, ImgCvtEngine* engine) {
  if (!engine) return PRIM_ERR_NULL;
  TaskPool_RestoreCpus(engine->pool);
  // A pool that fails to stop keeps its record.
  if (TaskPool_Destroy(engine->pool) != PRIM_OK) return PRIM_ERR_RELEASE;
  PMemFree(memory, engine);
  return PRIM_OK;
}

}  // namespace zeph
