/*
 * Holds the depth camera's maps for one matching and brings them to the main image's size. Create
 * the state first, then set its inputs, which also clears the planes; the resizing steps read
 * those inputs and fill the planes.
 */
#include "stereo/depth_camera/fusion_state.h"

#include "engine/image/resize.h"

namespace zeph {

Result Stereo_CreateDepthFusion(Owned<DepthFusionState>& state, MemMgr* memory) {
  RETURN_IF_FAILED(CatchAsResult([&] { state = MakeOwned<DepthFusionState>(); }));
  state->memory = memory;
  return POK;
}

Result Stereo_SetDepthFusionInputs(DepthFusionState& state, Size mainSize, const DepthCamInput& input) {
  const auto fits = [&](ConstView<uint8_t> map) { return !map.empty() && SameSize(map, input.depthCodes); };
  if (input.depthUsed && !(fits(input.depthCodes) && fits(input.confidenceCodes) && fits(input.prior))) {
    return PERR_INVALID_ARG;
  }
  // Infrared is measured against the depth codes even when depth itself is unused, so their view
  // must be set as well.
  if (input.irUsed && !fits(input.ir)) return PERR_INVALID_ARG;
  for (Plane<uint8_t>* plane : {&state.depthCodes, &state.prior, &state.confidenceCodes, &state.edges, &state.ir}) {
    RETURN_IF_FAILED(plane->allocateZeroed(mainSize, state.memory));
  }
  state.input = input;
  return POK;
}

Result Stereo_MapDepthPlanesToMain(DepthFusionState& state, TaskPool* pool) {
  // Nearest samples, since interpolating between a code and 0 would invent depths along the rim of
  // a hole.
  RETURN_IF_FAILED(ImgPlane_ResizeNearestU8(pool, state.memory, state.input.depthCodes, state.depthCodes));
  RETURN_IF_FAILED(ImgPlane_ResizeNearestU8(pool, state.memory, state.input.prior, state.prior));
  return ImgPlane_ResizeNearestU8(pool, state.memory, state.input.confidenceCodes, state.confidenceCodes);
}

Result Stereo_ResizeIrToMain(DepthFusionState& state, TaskPool* pool) {
  return ImgPlane_ResizeBilinearU8(pool, state.memory, state.input.ir, state.ir);
}

}  // namespace zeph
