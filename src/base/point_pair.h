#pragma once

namespace zeph {

/// One scene point as the main view (x1, y1) and the auxiliary view (x2, y2) see it, in pixels.
struct PointPair {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  float flag = 0;
};

}  // namespace zeph
