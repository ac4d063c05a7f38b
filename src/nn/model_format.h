// The encoding of compiled-in networks, as far as both back ends share it. A model is two arrays.
//
// The description holds floats only, integers as exact float values:
//   framework, four uninterpreted values, platform, layer count
//   one record for each layer, in execution order: its type code, then its fixed values and tensors
//   kQvrtEndMarker
//   input count and name entries, output count and name entries
//   for OpenCL, optionally: a count, and that many local work sizes (x, y, z), one for each launch
// A tensor is (tag, dims, C, H, W). A name entry is a tag and the name, two characters to a value, low byte first.
//
// The weight array holds one block for each layer that has parameters, without gaps: little-endian int32 length words
// and float32 values. The blocks of Conv, Deconv and FC start with a precision flag.
#pragma once

#include <cstdint>
#include <span>

namespace zeph {

using QvrtModelProto = std::span<const float>;
using QvrtModelParam = std::span<const uint8_t>;

/// A model that is compiled into the library.
struct QvrtEmbeddedModel {
  QvrtModelProto proto;
  QvrtModelParam param;
};

enum QvrtLayerType : int32_t {
  QVRT_LAYER_BN = 0x5500,
  QVRT_LAYER_CONV = 0x5501,
  QVRT_LAYER_DROPOUT = 0x5502,
  QVRT_LAYER_ELTWISE = 0x5503,
  QVRT_LAYER_FC = 0x5504,
  QVRT_LAYER_LRN = 0x5505,
  QVRT_LAYER_POOLING = 0x5506,
  QVRT_LAYER_RELU = 0x5507,
  QVRT_LAYER_SOFTMAX = 0x5508,
  QVRT_LAYER_DECONV = 0x5509,
  QVRT_LAYER_INPIMG = 0x550A,
  QVRT_LAYER_CONCAT = 0x550B,
  QVRT_LAYER_SCALE = 0x550C,
  QVRT_LAYER_ROIPOOL = 0x550D,
  QVRT_LAYER_SIGMOID = 0x550E,
  QVRT_LAYER_UPSAMPLE = 0x5510,
  QVRT_LAYER_SLICE = 0x5511,
  QVRT_LAYER_NORMALIZE = 0x5512,
  QVRT_LAYER_FLATTEN = 0x5513,
  QVRT_LAYER_DETECTION_OUTPUT = 0x5514,
  QVRT_LAYER_RESHAPE = 0x5515,
  QVRT_LAYER_PRIORBOX = 0x5517,
  QVRT_LAYER_SHUFFLE_CHANNEL = 0x5518,
  QVRT_LAYER_UNPOOLING = 0x5519,
  QVRT_LAYER_PERMUTE = 0x551A,
  QVRT_LAYER_RESIZE_BILINEAR = 0x551B,
  QVRT_LAYER_PROPOSAL = 0x551C,

  // Only on the OpenCL back end, which in turn lacks RoiPool, Normalize and Proposal.
  QVRT_LAYER_REPACK = 0x5516,
  QVRT_LAYER_CHANNEL_CONCAT = 0x551D,
  QVRT_LAYER_CHANNEL_TRANSPOSE = 0x551E,
  QVRT_LAYER_INSTANCE_NORM = 0x5520,
  QVRT_LAYER_SPACE_DEPTH = 0x5521,
  QVRT_LAYER_CHANNEL_OP = 0x5522,
  QVRT_LAYER_TRANSPOSE_HW = 0x5523,
  QVRT_LAYER_RESIZE_ALIGN = 0x5524,
  QVRT_LAYER_GROUP_NORM = 0x5525,
  QVRT_LAYER_TRANSPOSE = 0x5526,
  QVRT_LAYER_TRANSPOSE4 = 0x5527,
};

inline constexpr int kQvrtHeaderValues = 7;
inline constexpr int32_t kQvrtEndMarker = 0xAAAA;
inline constexpr int32_t kQvrtPlatformCpu = 3;
inline constexpr int kQvrtCpuNameLength = 20;  ///< characters; a name of this length has no terminator
inline constexpr int kQvrtClNameLength = 32;   ///< likewise

inline constexpr int32_t kQvrtPrecisionFloat = 0;
inline constexpr int32_t kQvrtPrecisionHalf = 0x01306B47;  ///< any other flag stands for quantized weights

// A tag has three fields: the image id in bits 0 to 11, a slot in bits 12 to 19 and the role in bits 20 to 23. In a
// description the slot tells a layer's inputs from its outputs; planning replaces it with the image's buffer.

inline constexpr uint32_t kQvrtMaxImageId = 0xFFF;
inline constexpr uint32_t kQvrtMaxSlot = 0xFF;
inline constexpr uint32_t kQvrtSlotLayerInput = 0x88;
inline constexpr uint32_t kQvrtSlotLayerOutput = 0x77;
inline constexpr uint32_t kQvrtRoleInner = 0;
inline constexpr uint32_t kQvrtRoleNetOutput = 7;
inline constexpr uint32_t kQvrtRoleNetInput = 8;

constexpr uint32_t qvTagImageId(uint32_t tag) { return tag & kQvrtMaxImageId; }
constexpr uint32_t qvTagSlot(uint32_t tag) { return tag >> 12 & kQvrtMaxSlot; }
constexpr uint32_t qvTagRole(uint32_t tag) { return tag >> 20 & 0xF; }
constexpr uint32_t qvMakeTag(uint32_t imageId, uint32_t slot, uint32_t role) {
  return imageId | slot << 12 | role << 20;
}

}  // namespace zeph
