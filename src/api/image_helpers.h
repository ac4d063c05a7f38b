// Sizing, allocation and copying of the images that the interface keeps for itself.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/result.h"
#include "engine/image/owned_image.h"

namespace zeph {

/// The number by which these helpers know a format; 0 for one that they do not know. They also know the packed raw
/// formats, but no layout for them.
int32_t ZEPH_GetImageType(uint32_t format);

/// Writes a dot and the type's name, as the debug dumps use it. False for an unknown type, or unless `length`
/// is 12..32.
bool ZEPH_GetFormatExt(int32_t type, char* buffer, int32_t length);

/// Writes the tight pitch of each plane, times `unit` for YUV and raw types, rounded up to a multiple of a positive
/// `align`. A negative `align`, and a pitch that overflows, give 0.
void ZEPH_CalcPitches(int32_t width, int32_t type, int32_t* pitches, int32_t align, int32_t unit);

/// The bytes of all planes; 0 for a type without a layout, a negative size, a pitch shorter than its row, or 2 GB.
uint32_t ZEPH_GetPlaneSize(int32_t width, int32_t height, int32_t type, const int32_t* pitches);

/// Splits a block into planes. PERR_INVALID_ARG for a null block, PERR_UNSUPPORTED for a type without a layout.
Result ZEPH_SetPlanePointers(int32_t height, int32_t type, uint8_t* block, const int32_t* pitches, uint8_t** planes);

/// Gives `image` new planes for its format, size and pitches; without a first pitch it gets tight ones, aligned to
/// `align`. Returns their bytes, or 0 with the image left without planes.
int32_t ZEPH_AllocImage(OwnedImage& image, int32_t align = 0);

/// ZEPH_AllocImage with the format, size and pitches of `model`. PERR_NO_MEMORY, or PERR_INVALID_ARG when no such image
/// can be laid out.
[[nodiscard]] Result ZEPH_AllocImageLike(const PlaneImage& model, OwnedImage& image);

/// Copies the pixels, each side at its own pitches. PERR_INVALID_ARG when format or size differ or a plane is missing,
/// PERR_UNSUPPORTED for a format without a layout or an empty size.
Result ZEPH_CopyImage(const PlaneImage& src, const PlaneImage& dst);

/// The largest size of the given aspect ratio within `bound`, at least 1 x 1; 0 x 0 when any side given is below 1.
Size ZEPH_FitAspect(Size bound, Size aspect);

}  // namespace zeph
