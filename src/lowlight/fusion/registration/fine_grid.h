// The later levels of the grid fit. Cells are row-major. Throws std::bad_alloc.
#pragma once

#include "lowlight/fusion/registration/fits.h"

namespace zeph {

enum class RegModelKind { kAffine = 1, kHomography = 2 };

using CellHomographies = std::array<FusionHomography, kFusionCells>;

/// How well points support each cell, from 0.06 to 1.
using CellWeights = std::array<float, kFusionCells>;

/// The models of a grid with twice the side of `coarser`. A background cell with six pairs or more gets its own, if
/// that is plausible; any other inherits.
FusionVec<RegModel> Grid_RefineCells(RegModelKind kind, std::span<const RegModel> coarser, int side,
                                     std::span<const bool> isForeground, std::span<const RegPair> pairs, Size frame);

/// Draws each of `side` x `side` models toward its four neighbours.
void Grid_SmoothCells(std::span<const RegModel> models, int side, std::span<FusionHomography> smoothed);

/// Nothing for under 30 pairs.
std::optional<CellWeights> Grid_CoverageWeights(std::span<const RegPair> pairs, Size frame);

/// Refits the cells so that those around a corner agree on where it goes, the better supported having more say.
void Grid_AlignCellCorners(const CellWeights& weights, Size frame, CellHomographies& cells);

}  // namespace zeph
