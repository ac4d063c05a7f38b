// Operations on whole matrices: 3 x 3 homographies, conversion between depths, transposition.
#pragma once

#include "engine/image/image_mat.h"

namespace zeph {

// The 3 x 3 operations work on IMT_F64C1. The output is created as needed (else PERR_NO_MEMORY) and may be an input.
// An input of another shape or type leaves the output alone and gives PERR_INVALID_ARG.

Result ImageMat_Mul3x3(const ImageMat& a, const ImageMat& b, ImageMat& c);

/// A singular matrix gives its adjugate, so that a degenerate homography still maps to finite positions.
Result ImageMat_Invert3x3(const ImageMat& a, ImageMat& inverse);

Result ImageMat_SetIdentity3x3(ImageMat& mat);

/// dst = src * alpha + beta in double precision, created as `type`. Integer depths truncate toward zero and keep the
/// low bits. An empty source does nothing; another channel count or IMD_OPAQUE16 leaves the new `dst` unwritten and
/// gives PERR_INVALID_ARG. `dst` may be `src`.
Result ImageMat_ConvertTo(const ImageMat& src, ImageMat& dst, ImageMatType type, double alpha = 1, double beta = 0);

/// `dst` already has the transposed size and the same pixel size, and may share the pixels of a square `src`. Otherwise
/// a single row or column is copied into a `dst` of as many columns; anything else is PERR_INVALID_ARG. An empty source
/// empties `dst`.
Result ImageMat_Transpose(const ImageMat& src, ImageMat& dst);

}  // namespace zeph
