// What each type of layer keeps: its values from the description, its arrays on the device, and the tags of the
// scratch images that the planner has reserved for it. A layer's tensors are in its unit (net.h).
#pragma once

#include <array>

#include "base/owners.h"
#include "nn/boxes.h"
#include "nn/opencl/tensor.h"
#include "nn/records.h"

namespace zeph {

/// Besides those of QvrtPadType. Any other value, negative ones too, acts as QVRT_PAD_REPLICATE.
enum : int32_t {
  QVRT_CL_PAD_BUFFER = 2,  ///< a constant fill, by a kernel of its own
  QVRT_CL_PAD_REFUSED = 3,
};

/// The geometry of a Conv or a Deconv. Every value is at least 1.
struct QvrtClWindow {
  int32_t iKernelHgt = 1;
  int32_t iKernelWth = 1;
  int32_t iStrideHgt = 1;
  int32_t iStrideWth = 1;
  int32_t iDilationHgt = 1;
  int32_t iDilationWth = 1;

  static constexpr QvrtClWindow Square(int32_t kernel, int32_t stride = 1, int32_t dilation = 1) {
    return {kernel, kernel, stride, stride, dilation, dilation};
  }

  bool operator==(const QvrtClWindow&) const = default;
};

/// What Conv and Deconv share. A weight row holds, for each input channel of the output's group, the kernel in
/// row-major order, padded to whole texels.
struct QvrtClFilter {
  QvrtClWindow window;
  int32_t iHasBias = 0;
  int32_t iGroup = 1;  ///< divides both channel counts
  QvrtPad stPad;       ///< not negative; iPadFlag 1 says that they apply
  QvrtClWeightImage stWeights;
  QvrtClParamBuf stBias;  ///< a value for each output channel, zeros where the model has none
};

/// The weights of a 1 x 1 kernel are not padded one by one. In the whole-input form each kernel row is.
struct QvrtClConvLayer : QvrtClFilter {
  int32_t iLayoutFlag = 0;  ///< 1: the whole-input form
  uint32_t uPadTag = 0;     ///< the padded input; planned whenever the pads apply
};

/// Its pads are cut off the full result. The kernels of the 3 x 3 stride-1 form are stored turned by 180 degrees.
struct QvrtClDeconvLayer : QvrtClFilter {
  /// For 3 x 3 stride 1, always planned: the input padded by 2, less the pads if they apply. Otherwise the full
  /// result, planned whenever the pads apply.
  uint32_t uFullTag = 0;
  /// Unfused 3 x 3 stride 2: the input with 2 more rows and 8 more columns. Fused and depthwise: the result before
  /// its activation, in the shape of the output.
  uint32_t uPadTag = 0;
};

/// A x + B.
struct QvrtClBNLayer {
  QvrtClParamBuf stA;
  QvrtClParamBuf stB;
};

struct QvrtClScaleLayer {
  int32_t iHasBias = 0;
  QvrtClParamBuf stScale;
  QvrtClParamBuf stBias;  ///< zeros where the model has none
};

struct QvrtClDropOutLayer {
  float fScale = 1;
};

enum QvrtClReluMode : int32_t {
  QVRT_CL_RELU_PLAIN = 0,
  QVRT_CL_RELU_SHARED_SLOPE = 1,
  QVRT_CL_RELU_CHANNEL_SLOPES = 2,
  QVRT_CL_RELU_CLAMP_AT_SIX = 3,
  QVRT_CL_RELU_COUNTED_SLOPES = 4,
};

struct QvrtClReluLayer {
  int32_t iMode = QVRT_CL_RELU_PLAIN;
  int32_t iStoredSlopes = 0;  ///< in the weight array
  QvrtClParamBuf stSlopes;    ///< in every mode one for each channel, or for each element of a vector

  bool hasSlopes() const { return iMode != QVRT_CL_RELU_PLAIN && iMode != QVRT_CL_RELU_CLAMP_AT_SIX; }
};

struct QvrtClSigmoidLayer {};

/// An axis code is 256 x dims + axis, the outermost axis being 0.
struct QvrtClSoftmaxLayer {
  int32_t iAxisCode = 0;
};

enum QvrtClEltwiseOp : int32_t {
  QVRT_CL_ELTWISE_SUM = 0,  ///< weighted, if there are coefficients
  QVRT_CL_ELTWISE_DIFFERENCE = 1,
  QVRT_CL_ELTWISE_PRODUCT = 2,  ///< an operand with fewer channels is repeated: channel c meets its c mod C
  QVRT_CL_ELTWISE_MAXIMUM = 4,
  QVRT_CL_ELTWISE_CLIP = 6,          ///< the coefficients are the upper limit and the lower
  QVRT_CL_ELTWISE_MAX_OF_LINES = 7,  ///< the largest slope[k] x + offset[k]; a missing offset is 0
};

struct QvrtClEltwiseLayer {
  int32_t iOperation = QVRT_CL_ELTWISE_SUM;
  Vector<float> coefficients;
  int32_t iSlopeNum = 0;  ///< for the maximum of lines: the coefficients are this many slopes, then the offsets
  QvrtClParamBuf stCoefficients;
  uint32_t uTmpTag = 0;  ///< both in the shape of the output, for three inputs or more
  uint32_t uTmpTag1 = 0;
};

/// For an output image larger than 1 x 1 a weight row has a value for each input channel. Otherwise it mirrors the
/// texels of the input: every row of every channel, padded to whole texels.
struct QvrtClFCLayer {
  int32_t iHasBias = 0;
  QvrtClWeightImage stWeights;
  QvrtClParamBuf stBias;  ///< a value for each weight row, zeros where the model has none
};

struct QvrtClLrnLayer {
  int32_t iLocalSize = 0;
  float fLrnAlpha = 0;
  float fLrnBeta = 0;
  int32_t enNormRegion = 0;  ///< 0 across channels, anything else within one
  uint32_t uTmpTag = 0;      ///< the squares
};

/// In a description the values along H come first, unlike those for the CPU back end.
struct QvrtClPoolingLayer {
  QvrtClWindow window;  ///< without dilation; unchecked for global pooling
  int32_t iIsGlobalPool = 0;
  QvrtPad stPoolPad;
  int32_t enPoolType = 0;  ///< 0 maximum, 1 average
  uint32_t uTmpTag = 0;    ///< the input padded to what the windows cover, if that is more in either direction
};

/// Inputs: the pooled values, whose sides are half the output's, rounded either way; and the map that was pooled.
struct QvrtClUnpoolingLayer {
  std::array<int32_t, 4> windowAndStride = {};  ///< only 2, 2, 2, 2 runs
};

struct QvrtClUpSampleLayer {
  int32_t iStride = 0;
  int32_t iStoredScales = 0;
  QvrtClParamBuf stScale;  ///< one, or at least one for each channel
};

struct QvrtClResizeBilinearLayer {
  int32_t iAlignCorners = 0;
};

struct QvrtClResizeAlignLayer {
  int32_t iAlignCorners = 0;
};

struct QvrtClConcatLayer {
  int32_t iAxisCode = 0;
  uint32_t uTmpTag = 0;  ///< both in the shape of the output, for three inputs or more
  uint32_t uTmpTag1 = 0;
};

struct QvrtClChannelConcatLayer {
  uint32_t uTmpTag = 0;  ///< likewise
  uint32_t uTmpTag1 = 0;
};

struct QvrtClSliceLayer {
  int32_t iAxisCode = 0;
  uint32_t uTmpTag = 0;  ///< both in the shape of the input, for three outputs or more
  uint32_t uTmpTag1 = 0;
};

struct QvrtClFlattenLayer {
  int32_t iFirstAxis = 0;
  int32_t iSecondAxis = 0;
};

struct QvrtClReshapeLayer {};

struct QvrtClPermuteLayer {
  int32_t iOrder = 0;
};

struct QvrtClShuffleChannelLayer {
  int32_t iGroup = 0;
};

/// Reads the channels as a matrix of these sides, and transposes it.
struct QvrtClChannelTransposeLayer {
  int32_t iTransposeHgt = 0;
  int32_t iTransposeWth = 0;
};

/// Gathers a vector: element 2 c + k is value k x stride of channel c's dense plane, or 0 outside the plane.
struct QvrtClRepackLayer {
  int32_t iStride = 0;
};

/// Passes its values on unchanged.
struct QvrtClChannelOpLayer {};

// All three transposes exchange rows and columns.

struct QvrtClTransposeLayer {};

struct QvrtClTransposeHWLayer {
  int32_t iEnable = 0;
  std::array<int32_t, 2> order = {};
};

struct QvrtClTranspose4Layer {
  std::array<int32_t, 4> order = {};
};

/// Position (y, x) of a 2 x 2 block of channel c corresponds to channel 4 c + 2 y + x.
struct QvrtClSpaceDepthLayer {
  int32_t iMode = 0;  ///< 0 space to depth, anything else back
};

/// A (x - mean) / sqrt(variance + epsilon) + B, where the variance is the plain mean of the squares.
struct QvrtClNormalisation {
  float fEpsilon = 0;
  QvrtClParamBuf stA;
  QvrtClParamBuf stB;
  QvrtClMem centredImage;  ///< both of the input's sides
  QvrtClMem squaredImage;
  QvrtClMem meanBuffer;  ///< both with a float for each channel
  QvrtClMem divisorBuffer;
};

struct QvrtClInstanceNormLayer : QvrtClNormalisation {};

struct QvrtClGroupNormLayer : QvrtClNormalisation {
  int32_t iGroup = 0;
};

/// Inputs: a feature map and the image.
struct QvrtClPriorBoxLayer {
  static constexpr int32_t kDerived = -123;  ///< for an image size or a step: take it from the inputs

  QvrtClParamBuf stMinSizes;
  QvrtClParamBuf stMaxSizes;  ///< none, or at least one for each minimum size
  QvrtClParamBuf stAspectRatios;
  int32_t iFlip = 0;
  int32_t iClip = 0;
  std::array<float, 4> variances = {};
  int32_t iImageHgt = 0;
  int32_t iImageWth = 0;
  float fStepH = 0;
  float fStepW = 0;
  float fOffset = 0;
};

/// Inputs: box offsets, scores and priors. It runs on the host.
struct QvrtClDetectionOutputLayer : QvrtDetectionOutputLayer {
  std::array<Buffer<float>, 3> hostInputs;  ///< made in the first pass
  Buffer<float> hostOutput;                 ///< rows that a pass does not write keep their contents
};

struct QvrtClInpImgLayer {
  uint32_t iPixelFmt = 0;
  int32_t bMean = 0;
  int32_t bNorm = 0;
  QvrtClParamBuf stMeanBuf;
  QvrtClParamBuf stNormBuf;
  uint32_t uTmpTag = 0;         ///< the values before mean and norm
  Buffer<float> densePlanes;    ///< host memory, made by the first pass that needs it
  Buffer<float> pitchedPlanes;  ///< likewise, in the layout of the image
};

}  // namespace zeph
