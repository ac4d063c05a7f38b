// Brings every frame's content for one tile into place.
#pragma once

#include "lowlight/fusion/merge/merge.h"
#include "lowlight/fusion/merge/tiles.h"

namespace zeph {

/// Where the positions of a tile lie in the reference frame: (scaleX x + shiftX, scaleY y + shiftY).
struct MergeTileFrame {
  float scaleX = 1;
  float scaleY = 1;
  float shiftX = 0;
  float shiftY = 0;
};

/// The same motion for positions in the tile, normalised to h8 = 1.
FusionHomography Fusion_RebaseHomography(const FusionHomography& model, const MergeTileFrame& tile);

/// Fills one of `tiles` for each frame with `region` of the output. The reference is copied, its edge repeated into the
/// margin where it ends; the others are warped, and show the reference where they end. `spare` is a working image of
/// the tiles' size. PERR_INVALID_ARG when the reference's model puts the tile outside the reference.
Result Fusion_PlaceTileFrames(const FusionMergeInput& input, const FusionState& state, const MergeTiling& tiling,
                              const Rect& region, std::span<const MergeImage> tiles, const MergeImage& spare,
                              uint16_t* rowBuffer);

}  // namespace zeph
