/*
 * Writes each plane with its margins in row order through one advancing pointer, so the rows of a
 * destination plane lie without gaps. The arguments are checked before the first write. The
 * logging variant runs the plain one and then picks its message from the status and the pad type.
 */
#include "nn/cpu/border_copy.h"

#include <algorithm>

#include "base/border.h"
#include "base/result.h"
#include "base/vectorised.h"
#include "nn/log.h"

namespace zeph {
namespace {

QvrtStatus CheckArguments(const QvrtImg& src, const QvrtPad& pad, const QvrtImg& dst) {
  if (!src.pfImgData || !dst.pfImgData) return QVRT_ERR_BORDER_NULL;
  const bool negative = std::min({pad.iPadTop, pad.iPadBottom, pad.iPadLeft, pad.iPadRight}) < 0;
  return !qvHasKnownPadType(pad) || negative ? QVRT_ERR_BORDER_PARAM : 0;
}

// A plane 3 wide and 2 high with a margin of 1 on each side becomes 4 rows of 5 values.
ZEPH_VECTORISED void BorderPlane(const float* src, int height, int width, const QvrtPad pad, float* __restrict dst) {
  // An empty plane has no edge value to repeat, so its margins take fPadValue even for
  // replication.
  const bool replicate = pad.enPadType == QVRT_PAD_REPLICATE && height > 0 && width > 0;
  for (int y = -pad.iPadTop; y < height + pad.iPadBottom; ++y) {
    if (!replicate && (y < 0 || y >= height)) {
      dst = std::fill_n(dst, pad.iPadLeft + width + pad.iPadRight, pad.fPadValue);
      continue;
    }
    // With constant padding y lies inside the plane here, because the outer rows were filled
    // above.
    const float* row = src + Border_Replicate(y, height) * width;
    dst = std::fill_n(dst, pad.iPadLeft, replicate ? row[0] : pad.fPadValue);
    dst = std::copy_n(row, width, dst);
    dst = std::fill_n(dst, pad.iPadRight, replicate ? row[width - 1] : pad.fPadValue);
  }
}

}  // namespace

bool qvHasKnownPadType(const QvrtPad& pad) {
  return pad.enPadType == QVRT_PAD_CONSTANT || pad.enPadType == QVRT_PAD_REPLICATE;
}

QvrtStatus qvMakeBorder3D_Neon(const QvrtImg& src, const QvrtPad& pad, const QvrtImg& dst) {
  RETURN_IF_FAILED(CheckArguments(src, pad, dst));
  for (int c = 0; c < src.iImgChnl; ++c) BorderPlane(src.plane(c), src.iImgHgt, src.iImgWth, pad, dst.plane(c));
  return 0;
}

QvrtStatus qvPadImg3D(const QvrtImg& src, const QvrtPad& pad, const QvrtImg& dst) {
  const QvrtStatus status = qvMakeBorder3D_Neon(src, pad, dst);
  if (status == QVRT_ERR_BORDER_NULL) {
    QVRT_LOG("pfSrc: %p,  pfDst: %p \n", static_cast<void*>(src.pfImgData), static_cast<void*>(dst.pfImgData));
  } else if (!qvHasKnownPadType(pad)) {
    QVRT_LOG("pstPad->enPadType: %d,  pstPad->enPadType: %d \n", pad.enPadType, pad.enPadType);
  } else if (status != 0) {
    QVRT_LOG("pstPad->iPadTop: %d,  pstPad->iPadBottom: %d, pstPad->iPadLeft: %d, pstPad->iPadRight: %d \n",
             pad.iPadTop, pad.iPadBottom, pad.iPadLeft, pad.iPadRight);
  }
  return status;
}

}  // namespace zeph
