// What a segmentation model's id says about it.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/result.h"

namespace zeph {

struct SegModelGeometry {
  Size size;
  int32_t channels = 0;  ///< of the output
};

/// How a model is fed and its output read: 0 to 36. Only the kinds that have a network step are named. "Bytes" and
/// "floats" say how the inputs are handed over, the image being the first.
enum SegModelKind : int32_t {
  SEG_KIND_TWO_STAGE = 1,
  SEG_KIND_SUBJECT = 3,      ///< two stages, the second around the largest region
  SEG_KIND_BYTES_B_AUX = 6,  ///< with mask B and the auxiliary plane
  SEG_KIND_BYTES_A_B = 8,    ///< mask A, wherever it is an input, carries the result to the next call
  SEG_KIND_BYTES_A_AUX = 9,
  SEG_KIND_BYTES_B = 11,
  SEG_KIND_BYTES_A = 15,
  SEG_KIND_BYTES = 17,   ///< the hand model
  SEG_KIND_FLOATS = 18,  ///< the portrait model
  SEG_KIND_FLOATS_A = 19,
  SEG_KIND_FLOATS_A_B = 21,
  SEG_KIND_FOURTH_PLANE_AUX = 23,
  SEG_KIND_FOURTH_PLANE_B = 28,
  SEG_KIND_FLOATS_A_CLASSIFIED = 30,  ///< with a second output of two scores
  SEG_KIND_UNKNOWN = 36,
};

/// All zero for an id without an entry. PERR_INVALID_ARG outside 1 to 6000.
Result SegNet_GetModelGeometry(int32_t modelId, SegModelGeometry& geometry);

SegModelKind SegNet_GetModelKind(int32_t modelId);

/// 0 or 1.
int SegNet_GetForegroundChannel(int32_t modelId);

/// Whether the output is one plane of 0..1, and not planes of scores.
constexpr bool SegNet_GivesOpacity(SegModelKind kind) { return kind >= 1 && kind <= 4; }

}  // namespace zeph
