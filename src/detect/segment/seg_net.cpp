/*
 * Creates, runs and releases one segmentation network. SegNet_Create builds the context, lets the
 * loader bind the model and adds the auxiliary planes; the caller's owner is filled last, so a
 * failure leaves it empty. SegNet_Process calls the context's `forward` to get planes of scores,
 * then turns them into an 8-bit mask, directly for opacity and by way of a stretched probability
 * otherwise.
 */
#include "detect/segment/seg_net.h"

#include <algorithm>

#include "detect/segment/net/net_pass.h"
#include "detect/segment/net/net_steps.h"

namespace zeph {
namespace {

// SegNet_Process may read planes 0 and 1 as foreground and background, so both must exist even if
// the geometry names one channel.
constexpr int kLeastScorePlanes = 2;

Result RunStepOfOwnKind(SegNetCtx& net, const uint8_t* image, float* scores) {
  const Size size = net.geometry.size;
  return SegNet_RunStep(net, SegNet_GetModelKind(net.modelId),
                        PackedView(reinterpret_cast<const Pixel3*>(image), size.width, size.height),
                        {scores, size, net.geometry.channels});
}

void OpacityToMask(ConstView<float> opacity, View<uint8_t> mask) {
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) mask.at(x, y) = SaturateCast<uint8_t>(opacity.at(x, y) * 255);
  }
}

/// The probabilities take the place of the foreground's scores.
void ScoresToMask(View<float> foreground, ConstView<float> background, View<uint8_t> mask) {
  // The range starts at the opposite ends of 0 to 1, so that the first pixel sets both bounds.
  float least = 1, greatest = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const float probability = SegNet_Probability(foreground.at(x, y), background.at(x, y));
      foreground.at(x, y) = probability;
      least = std::min(least, probability);
      greatest = std::max(greatest, probability);
    }
  }
  // Even a faint output reaches 255.
  const float scale = greatest > least ? 255 / (greatest - least) : 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) mask.at(x, y) = SaturateCast<uint8_t>((foreground.at(x, y) - least) * scale);
  }
}

}  // namespace

Result SegNet_Create(MemMgr* memory, int32_t modelId, const SegModelLoader* loader, Owned<SegNetCtx>& net) {
  if (net || !loader) return PERR_INVALID_ARG;
  SegModelGeometry geometry;
  RETURN_IF_FAILED(SegNet_GetModelGeometry(modelId, geometry));
  void* block = PMemAlloc(memory, sizeof(SegNetCtx));
  if (!block) return PERR_NO_MEMORY;
  // From here on the owner frees the block on each early return.
  Owned<SegNetCtx> created(new (block) SegNetCtx{memory, modelId, geometry, RunStepOfOwnKind}, {SegNet_Release});
  // The default `forward` is already set, so the loader can replace it; the auxiliary planes are
  // still empty at this point.
  RETURN_IF_FAILED(CatchAsResult([&] { return loader->load(*created); }));
  for (Plane<uint8_t>* plane : {&created->maskA, &created->maskB, &created->auxiliaryPlane}) {
    RETURN_IF_FAILED(plane->allocateZeroed(geometry.size, memory));
  }
  net = std::move(created);
  return POK;
}

void SegNet_Release(SegNetCtx* net) {
  if (!net) return;
  // Read before the destructor runs, because the manager's pointer lives in the object that is
  // destroyed.
  MemMgr* memory = net->memory;
  net->~SegNetCtx();
  PMemFree(memory, net);
}

Result SegNet_Process(SegNetCtx* net, const uint8_t* image, uint32_t imageBytes, uint8_t* mask, uint32_t maskBytes) {
  if (!net || !image || !mask) return PERR_INVALID_ARG;
  const Size size = net->geometry.size;
  const size_t pixels = static_cast<size_t>(size.width) * size.height;
  // A net of 256 x 256 needs 196608 image bytes and 65536 mask bytes.
  if (pixels == 0 || imageBytes < 3 * pixels || maskBytes < pixels) return PERR_INVALID_ARG;

  OwnedSegPlanes scores;
  RETURN_IF_FAILED(scores.allocate(size, std::max(net->geometry.channels, kLeastScorePlanes), net->memory));
  RETURN_IF_FAILED(net->forward(*net, image, scores.data));

  const View<uint8_t> result = PackedView(mask, size.width, size.height);
  if (SegNet_GivesOpacity(SegNet_GetModelKind(net->modelId))) {
    OpacityToMask(scores[0], result);
  } else {
    // The foreground channel must be 0 or 1, since the background is taken from the other of the
    // two.
    const int foreground = SegNet_GetForegroundChannel(net->modelId);
    ScoresToMask(scores[foreground], scores[1 - foreground], result);
  }
  return POK;
}

}  // namespace zeph
