// The DropOut layer, which at inference is a multiplication. The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_DROPOUT = 388 };  ///< null data, or sizes that differ

struct QvrtDropOutLayer {
  float fDropOutScale = 0;
};

QvrtStatus qvDropOut_neon(const QvrtImg& input, const QvrtImg& output, float scale);

/// Also refuses pitches that are no multiple of 4.
QvrtStatus qvDropOut_c(const QvrtImg& input, const QvrtImg& output, float scale);

QvrtStatus qvDropOutVec_neon(const QvrtVect& input, const QvrtVect& output, float scale);
QvrtStatus qvDropOutVec_c(const QvrtVect& input, const QvrtVect& output, float scale);

}  // namespace zeph
