// One segmentation network: a colour image of the model's size goes in, and a mask of that size comes out.
// The library ships the portrait model and the hand model. The other ids, and the fields that only their kinds use
// (net/model_table.h), are for loaders that bring a model of their own.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"
#include "base/owners.h"
#include "detect/segment/net/model_table.h"
#include "nn/opencl/super_net.h"

namespace zeph {

inline constexpr int32_t kPortraitSegModelId = 12;
inline constexpr int32_t kHandSegModelId = 958;

/// The back end's code for a network that it could not create.
inline constexpr Result kSegNetUnavailable = QVRT_CL_ERR_GENERAL;

inline constexpr int kSegNetMaxRegions = 10;

using SegNetName = std::array<char, kQvrtClNameLength>;

/// The back end's array of one net; empty when it could not be created.
using SegNetHandle = Owned<QvrtClNet*>;

/// It serves one thread at a time.
struct SegNetCtx {
  MemMgr* memory = nullptr;  ///< of the context and all its buffers
  int32_t modelId = 0;
  SegModelGeometry geometry;

  /// Turns packed B, G, R pixels into planes of scores, laid out as SegPlanes. It is the network step of the model's
  /// kind, unless the loader sets another.
  Result (*forward)(SegNetCtx& net, const uint8_t* image, float* scores) = nullptr;

  // The loader's.
  SegNetHandle net;
  std::array<SegNetName, 3> inputNames{};
  std::array<SegNetName, 2> outputNames{};
  float mean = 0;  ///< a kind that converts on the host feeds (value - mean) / norm
  float norm = 0;

  // Extra inputs and outputs of some kinds. The planes have the model's size and start as zeros.
  Plane<uint8_t> auxiliaryPlane;
  Plane<uint8_t> maskA;
  Plane<uint8_t> maskB;
  int32_t regionCount = 0;
  std::array<Rect, kSegNetMaxRegions> regions{};  ///< in input pixels
  std::array<float, 2> auxiliaryOutputs{};
  bool auxiliaryFlag = false;  ///< whether the first auxiliary output's probability exceeds `threshold`
  float threshold = 0.5f;

  // The loader's, for the two-stage kinds.
  Size stage1Size;
  Size stage2Size;
  SegNetHandle secondNet;
};

struct SegModelLoader {
  /// Binds a context, whose id and geometry are filled in, to the model's network.
  Result (*load)(SegNetCtx& net);
};

/// Both loaders give PERR_INVALID_ARG for a context of another input size. A back end that fails is no failure of
/// theirs, so that the rest of the library works without OpenCL: SegNet_Process then gives kSegNetUnavailable.
const SegModelLoader* SegNet_GetModel12Loader();
const SegModelLoader* SegNet_GetModel958Loader();

/// For loaders: creates a net with one input of planar floats, which the host normalises. Results as above.
Result SegNet_CreateCLNet(SegNetCtx& net, Size inputSize, const QvrtEmbeddedModel& model, const char* inputName,
                          const char* outputName, float mean, float norm);

/// For loaders whose nets have other inputs.
SegNetHandle SegNet_CreateHandle(const SuperNetInfCL& info);
SegNetName SegNet_Name(const char* text);

/// PERR_INVALID_ARG for an id outside 1 to 6000, a null loader or an owner that is not empty; PERR_NO_MEMORY; the
/// loader's code.
Result SegNet_Create(MemMgr* memory, int32_t modelId, const SegModelLoader* loader, Owned<SegNetCtx>& net);

/// What the owner of a context calls. Null is ignored.
void SegNet_Release(SegNetCtx* net);

/// The mask is the foreground's probability, stretched so that the least is 0 and the greatest 255; for the two-stage
/// kinds it is the opacity. Both sides are packed. PERR_INVALID_ARG for a null pointer, too few bytes, a kind without a
/// network step or one that lacks its regions; PERR_NO_MEMORY; the network's code. The mask is written only on success.
Result SegNet_Process(SegNetCtx* net, const uint8_t* image, uint32_t imageBytes, uint8_t* mask, uint32_t maskBytes);

}  // namespace zeph
