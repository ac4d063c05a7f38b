// The factory, and the families behind it. Each class is private to its file. They throw std::bad_alloc.
#pragma once

#include "effects/effect.h"

namespace zeph {

/// Empty for a value that is no LsEffectType.
Owned<LsEffect> LsEffect_Create(int32_t type);

Owned<LsEffect> LsEffect_CreateSequence(int32_t type);
Owned<LsEffect> LsEffect_CreateStreak(int32_t type);
Owned<LsEffect> LsEffect_CreateSpinBlur(int32_t type);
Owned<LsEffect> LsEffect_CreateZoomCapture();
Owned<LsEffect> LsEffect_CreateZoomEffect();
Owned<LsEffect> LsEffect_CreateLineBlur(int32_t type);

template <typename Effect>
Owned<LsEffect> LsEffect_Make() {
  return Owned<LsEffect>(New<Effect>(), {Delete<LsEffect>});
}

}  // namespace zeph
