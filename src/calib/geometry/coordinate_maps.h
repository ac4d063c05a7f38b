// The rectification maps as the map builders fill them and the resamplers read them.
#pragma once

#include "base/view.h"
#include "engine/context/calibration_state.h"

namespace zeph {

/// For each pixel of a grid, a column and a row in another image, whose top left pixel has its centre at (0, 0). The
/// planes are of one size. Positions may lie outside that image, and need not be finite.
template <typename T>
struct CoordinateMapsOf {
  View<T> x;
  View<T> y;

  Size size() const { return x.size(); }
  operator CoordinateMapsOf<const T>() const requires(!std::is_const_v<T>) { return {x, y}; }
};

using CoordinateMaps = CoordinateMapsOf<float>;
using ConstCoordinateMaps = CoordinateMapsOf<const float>;

inline ConstCoordinateMaps Rectify_MainMaps(const CalibrationState& state) {
  return {state.pRectMainMapX, state.pRectMainMapY};
}

inline ConstCoordinateMaps Rectify_AuxMaps(const CalibrationState& state) {
  return {state.pRectAuxMapX, state.pRectAuxMapY};
}

inline ConstCoordinateMaps Rectify_ScaledMainMaps(const CalibrationState& state) {
  return {state.pRectMainScaledMapX, state.pRectMainScaledMapY};
}

}  // namespace zeph
