// The Lrn layer, local response normalisation. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_LRN_PARAM = 322, QVRT_ERR_LRN_MEMORY = 323 };

enum QvrtLrnRegion : int32_t { QVRT_LRN_ACROSS_CHANNELS = 0, QVRT_LRN_WITHIN_CHANNEL = 1 };

struct QvrtLrnLayer {
  int32_t iLocalSize = 0;  ///< side of the window; an even one reaches one further back than ahead
  float fLrnAlpha = 0;
  float fLrnBeta = 0;
  int32_t enNormRegion = QVRT_LRN_ACROSS_CHANNELS;
};

/// x (1 + alpha m)^-beta, where m is the window's mean square and cells outside the map count as 0. Across channels,
/// whole groups of four values take the power from polynomials; the plain twin never does.
QvrtStatus qvLrn_neon(const QvrtImg& input, const QvrtLrnLayer& layer, const QvrtImg& output);
QvrtStatus qvLrn_c(const QvrtImg& input, const QvrtLrnLayer& layer, const QvrtImg& output);

}  // namespace zeph
