/*
 * Divides the resizing of a GRAY or NV21 image among the threads of a task pool. ImgResize_Run
 * checks the two images and cuts the destination into bands of rows, and ImgResize_RunStripe
 * resizes one band with the row resizer for the format and method. It repeats the checks because
 * it can also be called directly. The engine record is only read while stripes run.
 */
#include "base/resize/resize_engine.h"

#include "base/bands.h"
#include "base/resize/plane_resize.h"

namespace zeph {

struct ImgResizeEngine {
  TaskPool* pool;
  // Decides in ImgResize_DestroyEngine whether the pool goes down with the engine.
  bool ownsPool;
  int stripeCount;
};

namespace {

bool CanResize(const PlaneImage& src, const PlaneImage& dst) {
  return src.u32Format == dst.u32Format && (src.u32Format == PIXEL_GRAY || src.u32Format == PIXEL_NV21) &&
         std::min({src.i32Width, src.i32Height, dst.i32Width, dst.i32Height}) > 2;
}

}  // namespace

ImgResizeEngine* ImgResize_CreateEngine(TaskPool* pool) {
  Owned<TaskPool> ownPool = pool ? nullptr : TaskPool_CreateOwned(0);
  void* record = pool || ownPool ? PMemAlloc(nullptr, sizeof(ImgResizeEngine)) : nullptr;
  if (!record) return nullptr;
  TaskPool* workers = pool ? pool : ownPool.release();
  TaskPool_WakeCpus(workers);
  return new (record) ImgResizeEngine{workers, !pool, static_cast<int>(TaskPool_GetThreadCount(workers))};
}

int32_t ImgResize_Run(ImgResizeEngine* engine, const PlaneImage* src, const PlaneImage* dst, uint32_t method) {
  if (!engine || !src || !dst) return PRIM_ERR_NULL;
  if (!CanResize(*src, *dst)) return PRIM_ERR_IMAGE;
  // The empty span makes each stripe allocate its own scratch, so that stripes running at the same
  // time do not overwrite each other's rows.
  const auto stripe = [&](RowRange rows) { return ImgResize_RunStripe({}, src, dst, method, rows); };
  return static_cast<int32_t>(RunBands(engine->pool, engine->stripeCount, dst->i32Height, stripe, 2));
}

int32_t ImgResize_RunStripe(std::span<uint16_t> work, const PlaneImage* src, const PlaneImage* dst, uint32_t method,
                            RowRange rows) {
  if (!src || !dst) return PRIM_ERR_NULL;
  // Both ends are tested both ways, so a reversed range cannot reach outside either. Evenness is
  // not tested: for NV21 the caller begins at an even row, as two luma rows share a chroma row.
  if (!CanResize(*src, *dst) || std::min(rows.begin, rows.end) < 0 || std::max(rows.begin, rows.end) > dst->i32Height) {
    return PRIM_ERR_IMAGE;
  }
  const size_t workSize = ImgResize_ImageWorkSize(dst->i32Width);
  Buffer<uint16_t> ownWork;
  if (!work.data()) {
    if (ownWork.allocate(workSize) != POK) return PRIM_ERR_NO_MEMORY;
    work = ownWork.span();
  }
  if (work.size() < workSize) return PRIM_ERR_IMAGE;

  const bool nearest = method == kResizeNearest;
  if (src->u32Format == PIXEL_GRAY) {
    return (nearest ? ImgResize_GrayNearestStripe : ImgResize_GrayBilinearStripe)(work, *src, *dst, rows);
  }
  return (nearest ? ImgResize_SemiPlanarNearestStripe : ImgResize_SemiPlanarBilinearStripe)(work, *src, *dst, rows);
}

int32_t ImgResize_DestroyEngine(ImgResizeEngine* engine) {
  if (!engine) return PRIM_ERR_NULL;
  // This comes first because the saved processor states live in the pool, which the next line may
  // free.
  TaskPool_RestoreCpus(engine->pool);
  if (engine->ownsPool && TaskPool_Destroy(engine->pool) != PRIM_OK) return PRIM_ERR_RELEASE;
  PMemFree(nullptr, engine);
  return PRIM_OK;
}

}  // namespace zeph
