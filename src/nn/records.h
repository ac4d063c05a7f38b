// The small records that the layers of both back ends are made of. None owns its data.
#pragma once

#include <cstdint>

namespace zeph {

/// 0, or one of the engine's codes: 4098 and up for nets, small numbers of their own for each family of layers.
using QvrtStatus = int32_t;

/// The framework that a model was trained with. It selects the pooling size rule, the order of deconvolution weights
/// and which layers may work out of place.
enum QvrtFramework : int32_t {
  QVRT_FRAMEWORK_FLOOR = 17,  ///< pooled sizes round down
  QVRT_FRAMEWORK_CEIL = 170,  ///< pooled sizes round up; activations work in place
  QVRT_FRAMEWORK_SAME = 187,  ///< pooled sizes are declared, in the "valid" or the "same" form
};

inline constexpr int kQvrtMaxNetImages = 6;  ///< inputs, and outputs, of one net

enum QvrtNetDataType : uint32_t { QVRT_NET_DATA_U8 = 1, QVRT_NET_DATA_FLOAT = 116 };

enum QvrtPadType : int32_t { QVRT_PAD_CONSTANT = 0, QVRT_PAD_REPLICATE = 1 };

struct QvrtPad {
  int32_t iPadTop = 0;
  int32_t iPadBottom = 0;
  int32_t iPadLeft = 0;
  int32_t iPadRight = 0;
  int32_t enPadType = QVRT_PAD_CONSTANT;  ///< read as stored: a -1 is no constant fill but an unknown type
  int32_t iPadFlag = 0;                   ///< 1: the pads apply. Layers read it; the border copy does not.
  float fPadValue = 0;
};

struct QvrtVect {
  int32_t iVectLenth = 0;
  float* pfVectData = nullptr;
};

/// Dense rows.
struct QvrtMat {
  int32_t iMatHgt = 0;
  int32_t iMatWth = 0;
  float* pfMatData = nullptr;
};

}  // namespace zeph
