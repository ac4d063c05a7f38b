// The OpenCL back end of the network engine: create nets from their two model arrays, run them, release them.
//
// The first net loads the driver and the last one unloads it. Device programs are built when they are first launched,
// so a net's first pass is slow. Different nets may run on different threads; one net must not run on two at once.
// Nothing of the caller's is referenced after a call returns, and nothing throws.
#pragma once

#include <cstdint>
#include <span>

#include "nn/model_format.h"
#include "nn/records.h"

namespace zeph {

/// Executors add codes of the form 0x1100nnn, and the driver's own codes, which are negative, pass through.
enum : QvrtStatus {
  QVRT_CL_ERR_GENERAL = -1,             ///< a null array or net; a product whose operands cannot be broadcast
  QVRT_CL_ERR_NO_DRIVER = -30,          ///< also for a missing entry point
  QVRT_CL_ERR_OUTPUT_SHAPE = 4105,      ///< a caller's output has another shape than the net's
  QVRT_CL_ERR_NO_MEMORY = 0x1101002,    ///< also a wrong count in the weights of BN, InstanceNorm and GroupNorm
  QVRT_CL_ERR_MODEL = 0x1101004,        ///< a malformed description, or shapes that break a layer's rules
  QVRT_CL_ERR_FIRST_LAYER = 0x1101005,  ///< the first layer is no input layer
  QVRT_CL_ERR_UNSUPPORTED_LAYER = 0x1101006,
  QVRT_CL_ERR_INPUT_NAME = 0x1101007,   ///< no caller image has an input layer's name
  QVRT_CL_ERR_FORWARD = 0x1101009,      ///< the caller's outputs do not fit the net; the kernel cache is full
  QVRT_CL_ERR_WEIGHTS = 0x110100A,      ///< the weight array does not fit the description
  QVRT_CL_ERR_NO_PRODUCER = 0x1101011,  ///< a layer reads a tensor that no earlier layer writes in that shape
  QVRT_CL_ERR_IMAGE = 0x1101111,        ///< an image could not be created, found in the pool or mapped
  QVRT_CL_ERR_HOST_BUFFER = 0x1101131,
  QVRT_CL_ERR_MEAN_NORM = 0x1101144,     ///< flags that are set, but none of them to 1
  QVRT_CL_ERR_INPUT_FORMAT = 0x1100244,  ///< a caller's image whose layout, type or size does not fit, or without data
};

/// How one input is laid out and normalised: (x - mean) x norm.
struct InpImgMeanNormInfCL {
  char szName[kQvrtClNameLength] = {};
  int32_t iHasMean = 0;     ///< only 1 counts
  int32_t iHasNorm = 0;     ///< only 1 counts
  int32_t iShape = 0;       ///< of both arrays: 0 a value per channel, 1 per pixel, 2 per element. Only 0 has kernels.
  uint32_t uiPixelFmt = 0;  ///< QvrtPixelLayout, in nn/pixel_input.h
  std::span<const float> mean;
  std::span<const float> norm;
};

/// One net to create.
struct SuperNetInfCL {
  int32_t iInpImgNum = 0;
  QvrtModelProto proto;
  QvrtModelParam param;
  InpImgMeanNormInfCL astMeanNorm[kQvrtMaxNetImages];  ///< in any order; matched by name
};

/// A caller's image or buffer. Only packed 8-bit inputs may have another size than the net's, and are then resized.
/// An 8-bit output receives channel 0 alone, truncated and saturated.
struct NetImgInfCL {
  uint32_t uiDataType = 0;  ///< QvrtNetDataType; for outputs 68 and 84 mean float too
  char szName[kQvrtClNameLength] = {};
  int32_t iImgChnl = 0;
  int32_t iImgHgt = 0;
  int32_t iImgWth = 0;
  int32_t iImgPitch = 0;  ///< elements from one row to the next; of the inputs only planar floats have one
  int32_t iImgPlane = 0;  ///< outputs: elements from one plane to the next
  void* pvdImgData = nullptr;
};

/// One pass of one net. There is a buffer for every output of the net, of exactly its shape.
struct NetInferInfCL {
  int32_t iInpImgNum = 0;
  int32_t iOutImgNum = 0;
  NetImgInfCL astInpImg[kQvrtMaxNetImages];
  NetImgInfCL astOutImg[kQvrtMaxNetImages];
};

struct QvrtClNet;

/// An array of `netCount` nets, one for each record; or null, if any of them fails.
QvrtClNet** qvSuperNetCLCreate(int32_t netCount, const SuperNetInfCL* records);

/// Runs net i with record i, and stops at the first failure. A net that has failed can be run again.
QvrtStatus qvSuperNetCLForward(QvrtClNet* const* nets, int32_t netCount, const NetInferInfCL* records);

/// Releases the nets and their array.
void qvSuperNetCLRelease(int32_t netCount, QvrtClNet** nets);

/// Builds one net into `slot`, which is null after a failure.
QvrtStatus qvCreateNetCL_array(const SuperNetInfCL& info, QvrtClNet*& slot);

/// Releases the net, if any, and clears the slot.
void qvReleaseNetCL(QvrtClNet*& slot);

}  // namespace zeph
