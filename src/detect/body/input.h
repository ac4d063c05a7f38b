// Fills a body detector's input from a camera image: scaled, turned by right angles, nearest-neighbour sampled.
#pragma once

#include "base/geometry.h"
#include "base/result.h"

namespace zeph {

/// How far the content is turned clockwise on its way into the net.
enum BodyOrientation : uint8_t {
  kBodyTurnUnknown = 2,
  kBodyTurn0 = 3,
  kBodyTurn90 = 4,
  kBodyTurn270 = 5,
  kBodyTurn180 = 6,
};

/// (x, y) goes to (a x + b y + c, d x + e y + f).
struct BodyAffine {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

/// All zero for a matrix without an inverse.
BodyAffine BodyDet_InvertAffine(const BodyAffine& matrix);

/// Centres the whole image in `target`, a valid RGB24 or BGR24 image; the rest is 128. `inverse` maps target pixels to
/// the image's. PERR_UNSUPPORTED for formats that do not convert; PERR_INVALID_ARG for an unknown orientation or an
/// invalid image.
Result BodyDet_PrepareFullFrame(uint8_t orientation, const PlaneImage& image, const PlaneImage& target,
                                BodyAffine& inverse);

/// The same for a region, which must not be empty. What lies around it is sampled too, as far as the target reaches.
Result BodyDet_PrepareRegion(uint8_t orientation, const PlaneImage& image, const PlaneImage& target, const Rect& region,
                             BodyAffine& inverse);

}  // namespace zeph
