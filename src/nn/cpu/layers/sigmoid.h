// The Sigmoid layer, 1 / (1 + exp(-x)). The output may be the input.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus { QVRT_ERR_SIGMOID_NULL = 51, QVRT_ERR_SIGMOID_SIZE = 52 };

struct QvrtSigmoidLayer {
  int32_t iFramework = 0;
};

/// Whole groups of four values are approximated to about 1e-5; the rest of a plane, and every value of the plain
/// twin, comes from the math library.
QvrtStatus qvSigmoid_neon(const QvrtImg& input, const QvrtImg& output);
QvrtStatus qvSigmoid_c(const QvrtImg& input, const QvrtImg& output);

QvrtStatus qvSigmoidVec_neon(const QvrtVect& input, const QvrtVect& output);
QvrtStatus qvSigmoidVec_c(const QvrtVect& input, const QvrtVect& output);

}  // namespace zeph
