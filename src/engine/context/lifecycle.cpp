/*
 * Creates, resets and destroys the engine. A new engine gets its mode and thread pools here, while
 * the rest starts from the defaults of its state groups. A reset drops images and the renderer but
 * keeps pools, nets, calibration and settings, so the engine can be used again.
 */
#include "engine/context/lifecycle.h"

namespace zeph {

void VLMZPH_GetVersion(EngineVersionInfo* version) {
  if (!version) return;
  *version = {
      1, 10, 125231001, 1048, "Velmora_Image_Zeph_Lens_1.10.0.1048", "06/05/2020", "Copyright the ZephLens authors."};
}

Result VLMZPH_Init(EngineContext** engine, int32_t mode) {
  if (!engine || (mode != kEngineDepthAndRefocus && mode != kEngineRefocusOnly)) return PERR_INVALID_ARG;
  // The caller's pointer is written only on success; until release(), `created` frees a partly
  // built engine on every way out.
  return CatchAsResult([&]() -> Result {
    Owned<EngineContext> created = MakeOwned<EngineContext>();
    created->i32Mode = static_cast<EngineMode>(mode);
    created->pPoolBands = TaskPool_CreateOwned(4);
    created->pPoolSeg = TaskPool_CreateOwned(2);
    created->pPoolMatch = TaskPool_CreateOwned(2);
    created->pPoolAsync = TaskPool_CreateOwned(1);
    if (!created->pPoolBands || !created->pPoolSeg || !created->pPoolMatch || !created->pPoolAsync)
      return PERR_NO_MEMORY;
    *engine = created.release();
    return POK;
  });
}

Result VLMZPH_Uninit(EngineContext** engine) {
  if (!engine || !*engine) return PERR_INVALID_ARG;
  // The caller's pointer is cleared before the engine goes, so a second call gets PERR_INVALID_ARG
  // instead of deleting twice.
  Delete(std::exchange(*engine, nullptr));
  return POK;
}

Result VLMZPH_Reset(EngineContext* engine) {
  if (!engine) return PERR_INVALID_ARG;
  engine->pGuideGrid.reset();
  for (ImageMat* image : {&engine->pMatBgr, &engine->pMatGray, &engine->pMatUV, &engine->pMatAux,
                          &engine->pMatRectMainY, &engine->pMatRectMainUV, &engine->pMatRectAux, &engine->pMatDisparity,
                          &engine->pMatSegMask, &engine->pMatPortraitMask}) {
    ImageMat_Release(*image);
  }
  engine->rcPortraitMask = {};
  engine->pDepthCamDepth.reset();
  // Back to the initial value, which matches no variant of the renderer dropped below.
  engine->i32LastRenderVariant = -1;
  engine->pCheckTime.lConsumeTime = 0;
  engine->pCheckTime.isOverTime = 0;
  engine->pVozirevCtx.reset();
  return POK;
}

Result Engine_Create(int32_t mode, Owned<EngineContext>& engine) {
  EngineContext* created = nullptr;
  RETURN_IF_FAILED(VLMZPH_Init(&created, mode));
  // The deleter passes the address of its own parameter, so VLMZPH_Uninit clears just that copy.
  engine = Owned<EngineContext>(created, {[](EngineContext* context) { VLMZPH_Uninit(&context); }});
  return POK;
}

}  // namespace zeph
