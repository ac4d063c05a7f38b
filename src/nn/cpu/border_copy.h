// The bordered copy from which layers read when their windows reach beyond the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_BORDER_NULL = 290,   ///< null source or destination data
  QVRT_ERR_BORDER_PARAM = 292,  ///< an unknown pad type or a negative width
};

/// Whether the copy knows the pad type. It refuses any other, negative ones included.
bool qvHasKnownPadType(const QvrtPad& pad);

/// Copies the planes of `src` into those of `dst` and fills the margins by the pad type; with all widths zero it is a
/// plain copy. Of `dst` only the data and the pitch are read: it must have room for the planes of `src` with their
/// margins. Nothing is written after a refusal.
QvrtStatus qvMakeBorder3D_Neon(const QvrtImg& src, const QvrtPad& pad, const QvrtImg& dst);

/// The same, and logs why it refuses.
QvrtStatus qvPadImg3D(const QvrtImg& src, const QvrtPad& pad, const QvrtImg& dst);

}  // namespace zeph
