// The positions at which a template's contours lie best on those of a larger image.
#pragma once

#include "calib/align/edge_side.h"

namespace zeph {

/// Lengths are pixels of the matching size.
struct EdgeMatchParam {
  float distanceLimit;
  int samplesPerSide;  ///< of the grid by which positions are preselected
  int margin;          ///< by which the template is smaller on every side: the largest shift
  int step;            ///< between the positions tried
};

struct EdgeMatchCandidate {
  Point shift;  ///< from the centred position
  float cost;
  float meanDistance;  ///< the part of the cost that ignores orientations
};

/// At most 21, the cheapest first. Throws std::bad_alloc.
Vector<EdgeMatchCandidate> EdgeMatch_FindCandidates(const EdgeMatchSide& templateSide, const EdgeMatchSide& searchSide,
                                                    const EdgeMatchParam& param);

}  // namespace zeph
