// Whether one window holds a face, in integer arithmetic. A rotation is 1 for upright faces, 2 for those whose top
// points left, 3 right, and 4 down.
#pragma once

#include "detect/face/cascades.h"

namespace zeph {

inline constexpr int kFaceRotations = 4;
inline constexpr int kFaceCropSide = 50;

struct VFD_Verdict {
  bool passed = false;
  int stage = 0;       ///< the one that rejected the window
  int confidence = 0;  ///< of a pass: the stages' mean margin over 1024
};

/// A square root to about 8 bits; -1 for a negative value.
int32_t VFD_ISqrt(int32_t value);

struct VFD_Window {
  int16_t x = 0;
  int16_t y = 0;
  uint32_t normaliser = 0;  ///< 2^28 over the inner pixels' count times their deviation; 0 when they are all alike
};

/// One pyramid level, as the scan cascades read it.
class VFD_Level {
 public:
  [[nodiscard]] Result allocate(int maxSide, MemMgr* memory);

  /// Sets the size and returns the pixels, for the caller to fill before `derive`.
  View<uint8_t> resize(Size size);

  /// Builds the integral and granule images. Normalisers need the squares.
  void derive(bool withSquares);

  Size size() const { return size_; }
  bool holds(const VFD_Window& window) const {
    return window.x + kFaceWindow <= size_.width && window.y + kFaceWindow <= size_.height;
  }

  void normalise(std::span<VFD_Window> windows) const;

  /// Runs the stages from `stages.begin` up to `stages.end` or the last.
  VFD_Verdict classify(const VFD_CascadeB& cascade, const VFD_Window& window, int rotation, RowRange stages) const;

 private:
  static constexpr int kGranuleLevels = 4;

  Size size_;
  std::array<Plane<uint8_t>, kGranuleLevels> granules_;  ///< the first is the level itself
  Plane<uint16_t> sums_;                                 ///< modulo 65536
  Plane<uint32_t> squares_;
};

/// The surroundings of a candidate, as the verification cascades read them.
class VFD_Crop {
 public:
  /// For kFaceCropSide pixels each way.
  explicit VFD_Crop(ConstView<uint8_t> pixels);

  /// Turns and enlarges a cascade's features for the calls that follow. Throws std::bad_alloc.
  void setWindow(const VFD_CascadeA& cascade, int rotation, double factor);

  int windowSide() const { return side_; }
  VFD_Verdict classify(Point corner) const;

 private:
  static constexpr int kPitch = kFaceCropSide + 1;

  std::array<uint32_t, kPitch * kPitch> sums_;
  std::array<uint32_t, kPitch * kPitch> squares_;
  VFD_CascadeA placed_;
  int side_ = 0;
  int margin_ = 0;
  int innerSide_ = 0;
};

}  // namespace zeph
