// The CPU back end of the network engine: create nets from their two model arrays, run them, release them.
//
// Everything runs on the caller's thread. Nets share nothing, but one net must not run on two threads at once. Nothing
// of the caller's is referenced after a call returns. Failures are logged under "QVRT:".
#pragma once

#include <cstdint>
#include <span>

#include "nn/model_format.h"
#include "nn/records.h"

namespace zeph {

/// The layer kernels add codes of their own.
enum : QvrtStatus {
  QVRT_ERR_GENERAL = -1,  ///< a null array; a description for another platform; a failed UpSample or Unpooling
  QVRT_ERR_NO_MEMORY = 4098,
  QVRT_ERR_MODEL = 4100,        ///< a malformed description, or shapes that break a layer's rules
  QVRT_ERR_FIRST_LAYER = 4101,  ///< the first layer is no input layer
  QVRT_ERR_UNSUPPORTED_LAYER = 4102,
  QVRT_ERR_INPUT_NAME = 4103,  ///< no caller image has an input layer's name
  QVRT_ERR_POND = 4104,        ///< no buffer could be bound to an image
  QVRT_ERR_OUTPUT = 4105,      ///< the caller's counts, names or shapes do not fit the net
  QVRT_ERR_WEIGHTS = 4106,     ///< the weight array does not fit the description
  QVRT_ERR_RELEASE_NODE = 4113,
};

/// How one input is laid out and normalised: (x - mean) x norm.
struct InpImgMeanNormInf {
  char szName[kQvrtCpuNameLength] = {};
  int32_t iHasMean = 0;     ///< only 1 counts
  int32_t iHasNorm = 0;     ///< only 1 counts
  int32_t iShape = 0;       ///< of both arrays: 0 a value per channel, 1 per pixel, 2 per element. Only 0 runs.
  uint32_t uiPixelFmt = 0;  ///< QvrtPixelLayout, in nn/pixel_input.h
  std::span<const float> mean;
  std::span<const float> norm;
};

/// One net to create.
struct SuperNetInf {
  int32_t iInpImgNum = 0;  ///< must be the description's input count
  QvrtModelProto proto;
  QvrtModelParam param;
  InpImgMeanNormInf astMeanNorm[kQvrtMaxNetImages];  ///< in any order; matched by name
};

/// A caller's image, which is dense, or a caller's buffer of floats for an output.
struct NetImgInf {
  uint32_t uiDataType = 0;  ///< QvrtNetDataType; not read for outputs
  char szName[kQvrtCpuNameLength] = {};
  int32_t iImgChnl = 0;
  int32_t iImgHgt = 0;
  int32_t iImgWth = 0;
  int32_t iImgPitch = 0;  ///< outputs: floats from one row to the next
  int32_t iImgPlane = 0;  ///< outputs: floats from one plane to the next
  void* pvdImgData = nullptr;
};

/// One pass of one net. There is a buffer for every output of the net, at least as large in each direction; a vector
/// also fits C x 1 x 1, and C x 1 x 1 fits a single row.
struct NetInferInf {
  int32_t iInpImgNum = 0;
  int32_t iOutImgNum = 0;
  NetImgInf astInpImg[kQvrtMaxNetImages];
  NetImgInf astOutImg[kQvrtMaxNetImages];
  int32_t iRunOption = 0;  ///< no layer of this back end reads it
};

struct QvrtNet;
using PST_QVRTNET = QvrtNet*;

/// An array of `netCount` nets, one for each record; or null, if any of them fails.
PST_QVRTNET* qvSuperNetCreate(int32_t netCount, const SuperNetInf* pstSuperNetInf);

/// Runs net i with record i, also after an earlier one has failed, and gives the OR of their codes. A net that fails
/// in a layer leaves its output buffers untouched.
QvrtStatus qvSuperNetForward(const PST_QVRTNET* pstQvrtNetHandle, int32_t netCount, const NetInferInf* pstNetInferInf);

/// Releases the nets and their array.
void qvSuperNetRelease(int32_t netCount, PST_QVRTNET* pstQvrtNetHandle);

/// Builds one net into `slot`, which is null after a failure.
QvrtStatus qvCreateNet_array(const SuperNetInf& info, PST_QVRTNET& slot);

/// Releases the net, if any, and clears the slot.
void qvReleaseNet(PST_QVRTNET& slot);

}  // namespace zeph
