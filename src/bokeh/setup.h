// The life of a VozirevContext. A new one goes through Vozirev_InitContext, Vozirev_SetImages, the copying of its
// settings, Vozirev_AllocWorkImages and Vozirev_BuildReciprocalTable; after a failure it is good only for release.
#pragma once

#include "bokeh/vozirev_context.h"

namespace zeph {

/// Empties the context and gives it its pool, which may be null.
void Vozirev_InitContext(VozirevContext& ctx, TaskPool* pool);

/// Frees all that the context holds, as its destructor does.
void Vozirev_Release(VozirevContext& ctx);

/// Binds NV12 and NV21 images in place, and BGR24 and RGB24 ones through NV21 images of our own; a pitch of 0 means
/// packed rows. A YUYV source is accepted here and refused by Vozirev_AllocWorkImages. PERR_UNSUPPORTED for any other
/// format, PERR_INVALID_ARG for a side below 2 pixels, a missing plane or a short pitch, PERR_NO_MEMORY.
[[nodiscard]] Result Vozirev_SetImages(VozirevContext& ctx, const PlaneImage& src, const PlaneImage& dst);

/// Whether a kept context was made for such a source and shine mode. Any destination will do.
bool Vozirev_FitsSource(const VozirevContext& ctx, const PlaneImage& src, int shineMode);

/// Binds the images of a later call. The work image stays that of the first. PERR_INVALID_ARG for a source of another
/// size or format, and the codes of Vozirev_SetImages.
[[nodiscard]] Result Vozirev_RebindImages(VozirevContext& ctx, const PlaneImage& src, const PlaneImage& dst);

/// Chooses the work size, creates the planes and the scratch arena, and fills the work image, the map-size images and
/// the edge mask. PERR_INVALID_ARG without a source or when the work image would have no chroma; PERR_UNSUPPORTED for a
/// YUYV source; PERR_NO_MEMORY.
[[nodiscard]] Result Vozirev_AllocWorkImages(VozirevContext& ctx, ConstView<uint8_t> disparity, int lowPercentile,
                                             int highPercentile, int shineMode);

/// For the paths that render light spots. PERR_NO_MEMORY.
[[nodiscard]] Result Vozirev_BuildReciprocalTable(VozirevContext& ctx);

/// The last step of a refocus: brings the rendered image into the format of `dst`, the image that was bound.
[[nodiscard]] Result Vozirev_WriteResult(VozirevContext& ctx, const PlaneImage& dst);

void Vozirev_SetSpotThresholds(VozirevContext& ctx, int i32ShineTh0, int i32ShineTh1, int i32ShineTh2);
void Vozirev_SetSpotParams(VozirevContext& ctx, int i32ShineTh0, int areaPer100k, int minArea, float growth,
                           float maxAspect, float minFill);

/// The art-bokeh state of the last mask stage, and its counts on the scales of i32ShineTh1 and i32ShineTh2.
bool Vozirev_GetSpotStats(const VozirevContext& ctx, int32_t& pixels, int32_t& regions);

/// Both are borrowed, and may be null.
void Vozirev_SetGuideMaps(VozirevContext& ctx, const Rect* portraitRect, const ImageMat* portraitMask);

/// Whether the disparity map has no edges, judged from every second row and column.
bool Vozirev_IsEdgeMaskEmpty(const VozirevContext& ctx);

}  // namespace zeph
