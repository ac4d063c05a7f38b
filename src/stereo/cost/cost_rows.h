// From the features of two views to the costs of matching them.
#pragma once

#include "stereo/cost/census.h"
#include "stereo/cost/volume.h"

namespace zeph {

/// Both views have one feature row per row of the volume.
struct FeaturePair {
  StereoFeatures left;
  StereoFeatures right;
  int rightOrigin = 0;  ///< the column of `right` that matches left column 0 at the largest disparity
};

// Each fills an allocated volume. `colMap` gives the left column for each of its columns.

/// The Hamming distance of 5 x 5 census words.
void Stereo_CostHamming(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs);
inline constexpr auto& Stereo_CostHammingRows = Stereo_CostHamming;

/// The Hamming distance of two words: the wide or the gradient census, by the number of planes.
void Stereo_CostHamming2(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs);
inline constexpr auto& Stereo_CostHamming2Rows = Stereo_CostHamming2;

/// The absolute difference of plane 0.
void Stereo_CostAbsDiff(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs);
inline constexpr auto& Stereo_CostAbsDiffRows = Stereo_CostAbsDiff;

/// Four times the Hamming distance of 5 x 5 census words, plus the absolute difference of the plane that follows them.
void Stereo_CostCensusSobel(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs);
inline constexpr auto& Stereo_CostCensusSobelRows = Stereo_CostCensusSobel;

}  // namespace zeph
