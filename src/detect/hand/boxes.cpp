#include "detect/hand/boxes.h"

#include <cmath>
#include <numeric>

namespace zeph {
namespace {

constexpr float kMinObjectness = 0.5f;

float Overlap(float centreA, float sideA, float centreB, float sideB) {
  return std::max(
      std::min(centreA + sideA / 2, centreB + sideB / 2) - std::max(centreA - sideA / 2, centreB - sideB / 2), 0.0f);
}

float IntersectionOverUnion(const HandBox& a, const HandBox& b) {
  const float intersection = Overlap(a.x, a.w, b.x, b.w) * Overlap(a.y, a.h, b.y, b.h);
  return intersection / (a.w * a.h + b.w * b.h - intersection);
}

}  // namespace

void HandNet_CollectBoxes(const HandNetLayer& region, float threshold, std::span<HandBox> boxes,
                          View<float> probabilities) {
  const int width = region.out.width, height = region.out.height;
  const auto centre = [](int cell, float offset, int cells) {
    return (static_cast<float>(cell) + HandNet_Activate(HandActivation::kLogistic, offset)) / static_cast<float>(cells);
  };
  const auto side = [](double logarithm, float anchor, int cells) {
    return static_cast<float>(std::exp(logarithm) * anchor / cells);
  };
  for (int index = 0; index < std::ssize(boxes); ++index) {
    const int cell = index / region.num;
    const float* values = &region.output[index * (region.classes + 5)];
    const float* anchor = &region.anchors[2 * (index % region.num)];
    boxes[index] = {centre(cell % width, values[0], width), centre(cell / width, values[1], height),
                    side(values[2], anchor[0], width), side(values[3], anchor[1], height)};
    const float objectness = values[4] < kMinObjectness ? 0 : values[4];
    for (int kind = 0; kind < region.classes; ++kind) {
      const float probability = objectness * values[5 + kind];
      probabilities.at(kind, index) = probability > threshold ? probability : 0;
    }
  }
}

void HandNet_SuppressOverlaps(std::span<const HandBox> boxes, View<float> probabilities, MemMgr* memory,
                              float threshold) {
  Buffer<int> order;
  if (order.allocate(boxes.size(), memory) != POK) return;
  for (int kind = 0; kind < probabilities.width; ++kind) {
    const auto probability = [&](int box) -> float& { return probabilities.at(kind, box); };
    std::iota(order.begin(), order.end(), 0);
    int* const end = std::remove_if(order.begin(), order.end(), [&](int box) { return probability(box) == 0; });
    std::sort(order.begin(), end,
              [&](int a, int b) { return std::pair(probability(a), b) > std::pair(probability(b), a); });
    for (const int* stronger = order.begin(); stronger != end; ++stronger) {
      if (probability(*stronger) == 0) continue;
      for (const int* weaker = stronger + 1; weaker != end; ++weaker) {
        if (IntersectionOverUnion(boxes[*stronger], boxes[*weaker]) > threshold) probability(*weaker) = 0;
      }
    }
  }
}

int HandNet_MaxIndex(std::span<const float> values) {
  return values.empty() ? -1 : static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

}  // namespace zeph
