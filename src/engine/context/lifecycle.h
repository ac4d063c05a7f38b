// Creation, reset and release of the core engine. A null pointer gives PERR_INVALID_ARG.
#pragma once

#include "engine/context/engine_context.h"

namespace zeph {

struct EngineVersionInfo {
  int32_t i32Codebase;
  int32_t i32Major;
  int32_t i32Minor;
  int32_t i32Build;
  const char* pVersionText;
  const char* pBuildDate;
  const char* pRightsNotice;
};

void VLMZPH_GetVersion(EngineVersionInfo* version);

/// `mode` is an EngineMode. `*engine` is written only on success.
Result VLMZPH_Init(EngineContext** engine, int32_t mode);

/// Frees everything and clears `*engine`.
Result VLMZPH_Uninit(EngineContext** engine);

/// Drops the picture's images and the renderer. Settings, calibration, nets, faces and map statistics stay.
Result VLMZPH_Reset(EngineContext* engine);

/// VLMZPH_Init into an owner.
Result Engine_Create(int32_t mode, Owned<EngineContext>& engine);

}  // namespace zeph
