// The merge's pyramid: a four-tap wavelet low-pass down, and its synthesis filter back up. Neither has a rounding term,
// and both wrap around at the borders, which the tiles' margins keep out of the output. Planes have one channel or two
// interleaved ones, and even sides; a coarser plane is exactly half the size of the finer one.
#pragma once

#include "lowlight/fusion/merge/image.h"

namespace zeph {

/// How the two-plane formats treat chroma between the levels 0 and 1.
struct MergeChromaMode {
  /// Level 1 is a box mean, and the merged level 1 replaces the chroma of level 0 instead of correcting it.
  bool halfResolution = true;
  int medianSize = 0;  ///< 3 or 5 cleans that box mean with a median; anything else does not
};

/// Makes `level` (1 or more) from the one before it. `spare` is a working image of the size of `dst`.
void Fusion_PyrDownFrame(const MergeImage& src, const MergeImage& dst, int level, const MergeChromaMode& mode,
                         const MergeImage& spare, uint16_t* rowBuffer);

/// Output k is (350, 605, 162, -93) / 1024 of the inputs 2k - 1 to 2k + 2, each way.
void Fusion_PyrDown4Tap(ConstView<uint8_t> src, View<uint8_t> dst, int channels, uint16_t* rowBuffer);

/// The rounded 3 x 3 mean around every other pair; borders are mirrored.
void Fusion_PyrDownBox3UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer);

/// What the merge did to one level of the reference.
template <typename Image>
struct MergeChange {
  Image before;
  Image after;  ///< covers only `inner`; elsewhere nothing changed
  Rect inner;
};

/// out = fine + the enlarged change of the next coarser level. `level` is that of `fine`.
void Fusion_UpdateRefLevel(const MergeChange<MergeImage>& change, const MergeImage& fine, const MergeImage& out,
                           int level, const MergeChromaMode& mode, uint16_t* rowBuffer);

/// The same for one plane, with `inner` in bytes. The change is limited to -128..127.
void Fusion_AddUpsampledDiff(const MergeChange<ConstView<uint8_t>>& change, ConstView<uint8_t> fine, View<uint8_t> out,
                             int channels, uint16_t* rowBuffer);

}  // namespace zeph
