// The effect engine: a handle that holds one effect at a time. Create the effect, set its parameters and faces, prepare
// it, then render as often as wanted.
//
// PERR_INVALID_ARG for a null handle or image, or sizes that differ; PERR_UNSUPPORTED for an unknown type, an operation
// that the type lacks, or a format that it cannot render (the destination then holds the source); PERR_BAD_STATE
// without an effect, or with one that needs preparing; PERR_NO_MEMORY.
#pragma once

#include <span>

#include "base/result.h"
#include "effects/effect_params.h"

namespace zeph {

struct LsHandle;

Result VLMLS_Init(LsHandle** handle);

/// Clears `*handle`. Always POK.
Result VLMLS_Uninit(LsHandle** handle);

/// An effect of this very type is kept as it is; any other goes, also when the type is unknown. `program` is not read.
Result VLMLS_CreateEffect(LsHandle* handle, int32_t type, std::span<const uint8_t> program = {});

/// `param` is the record that LsEffectType names.
Result VLMLS_SetEffectParam(LsHandle* handle, const void* param);

Result VLMLS_SetEffectQuality(LsHandle* handle, int32_t quality);

/// The faces are copied. Null, or a count below 1, clears them.
Result VLMLS_SetFaces(LsHandle* handle, const LsFace* faces, int32_t count);

/// The effect works where the GRAY `mask`, of any size, exceeds `threshold`.
Result VLMLS_PrepareEffect(LsHandle* handle, const PlaneImage* image, const PlaneImage* mask, uint32_t threshold);

/// The source and the destination do not overlap.
Result VLMLS_DoEffect(LsHandle* handle, const PlaneImage* source, const PlaneImage* mask,
                      const PlaneImage* destination);

}  // namespace zeph
