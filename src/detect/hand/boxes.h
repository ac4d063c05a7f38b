// From the region layer's output to scored boxes.
#pragma once

#include "detect/hand/hand_net.h"

namespace zeph {

/// Centre and size, as fractions of the net's input.
struct HandBox {
  float x, y, w, h;
};

/// One box for each cell and anchor, and for each a row of class probabilities. Those not above `threshold` are 0.
void HandNet_CollectBoxes(const HandNetLayer& region, float threshold, std::span<HandBox> boxes,
                          View<float> probabilities);

/// Within each class, clears a box that overlaps a more probable one by more than `threshold` of their union. Without
/// memory it clears none.
void HandNet_SuppressOverlaps(std::span<const HandBox> boxes, View<float> probabilities, MemMgr* memory,
                              float threshold);

/// The first of the largest; -1 when there is none.
int HandNet_MaxIndex(std::span<const float> values);

}  // namespace zeph
