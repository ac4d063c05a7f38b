// The images that a matching reads: both views smoothed, and the main one in colour and gray at the working size.
#pragma once

#include "stereo/region/region.h"

namespace zeph {

struct MatchImages {
  Plane<uint8_t> filteredMain;
  Plane<uint8_t> filteredAux;
  Plane<Pixel3> guide;  ///< B, G, R
  Plane<uint8_t> gray;
};

/// Allocates and fills the two filtered views, which keep their sizes.
Result Stereo_FilterMatchViews(TaskPool* pool, MemMgr* memory, const PlaneImage& main, const PlaneImage& aux,
                               MatchImages& images);

/// Allocates the guide and the gray image, and samples them from `luma` and the chroma of `main` (NV21 or SP420_ALT).
/// Both are 0 outside the region.
Result Stereo_ResampleColour(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> luma,
                             const PlaneImage& main, const StereoIndexMaps& maps, MatchImages& images);
inline constexpr auto& Stereo_ResampleColourNV21 = Stereo_ResampleColour;
inline constexpr auto& Stereo_ResampleColourNV21Rows = Stereo_ResampleColour;
inline constexpr auto& Stereo_ResampleColourSP420Alt = Stereo_ResampleColour;
inline constexpr auto& Stereo_ResampleColourSP420AltRows = Stereo_ResampleColour;

/// Both of the above, sampling the filtered luma.
Result Stereo_PrepareMatchImages(TaskPool* pool, MemMgr* memory, const StereoRegion& region, const PlaneImage& main,
                                 const PlaneImage& aux, const StereoIndexMaps& maps, MatchImages& images);

/// The full-range conversion of the guide.
Pixel3 Stereo_YuvToBgrPixel(uint8_t y, uint8_t u, uint8_t v);

}  // namespace zeph
