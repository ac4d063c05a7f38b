// The single-frame denoise: an edge-preserving correction that is found on a small pyramid and handed down to the
// image.
#pragma once

#include "base/geometry.h"
#include "base/task_pool.h"
#include "zephlens.h"

namespace zeph {

/// The callers leave this many pixels along each side outside the inner rectangle.
inline constexpr int kLowLightDenoiseFrame = 8;

constexpr Rect LowLight_DenoiseInnerRect(Size size) {
  constexpr int kFrame = kLowLightDenoiseFrame;
  return {kFrame, kFrame, size.width - kFrame, size.height - kFrame};
}

/// Denoises `src` in place, or a copy of it in `dst`, which then has its size and format. The strengths are noise
/// levels, from 0; outside `inner` the image is smoothed more, even at strength 0. Without `withLuma` only chroma is
/// treated.
///
/// Interleaved chroma planes are not filtered. In all 4:2:2 formats each odd chroma row becomes a copy of the one
/// above. In packed images skin-coloured areas get less of the luma correction. The last column of an even width, and
/// the last row of an even height, repeat their neighbour.
///
/// PERR_UNSUPPORTED for anything but a frame format. After PERR_NO_MEMORY nothing has been denoised.
Result LowLight_MultiScaleDenoise(MemMgr* memory, TaskPool* pool, const PlaneImage& src, const PlaneImage* dst,
                                  const Rect& inner, bool withLuma, float lumaStrength, float chromaStrength);

}  // namespace zeph
