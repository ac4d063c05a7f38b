/*
 * Supplies plane resizing, a softmax and the removal of small components for the two-stage
 * segmentation. The component code works in two passes: a raster scan gives each foreground pixel
 * a provisional label and records which labels meet, then the labels are renumbered, counted and
 * the small ones cleared from the plane. Labels index a growable array of parents, so a label must
 * be pushed at the index equal to its value.
 */
#include "detect/segment/net/seg_region.h"

#include "base/resize/plane_resize.h"
#include "detect/segment/net/elem_vec.h"

namespace zeph {
namespace {

constexpr uint8_t kLeastForegroundLevel = 11;
constexpr double kLeastComponentShare = 0.02;

using Label = uint32_t;
// The edge label is the smallest after the background, so any component that meets the edge ends
// up with it as root.
constexpr Label kBackgroundLabel = 0, kEdgeLabel = 1;

/// Every label's parent is smaller than itself, but for a root, which is its own.
using Parents = ElemVec<Label>;

// On a failed lookup the label stays as passed and thus counts as its own parent.
Label ParentOf(const Parents& parents, Label label) {
  ElemVec_Get(parents, label, label);
  return label;
}

// Ends because each step leads to a smaller label until a root is reached.
Label RootOf(const Parents& parents, Label label) {
  while (ParentOf(parents, label) != label) label = ParentOf(parents, label);
  return label;
}

// Pointing all four at the smaller root shortens later walks and keeps parents no larger than
// their labels. If 5 has root 3 and 4 has root 2, then 5, 4, 3 and 2 all get parent 2.
void SegRegion_UnionLabels(Parents& parents, Label a, Label b) {
  const Label rootA = RootOf(parents, a), rootB = RootOf(parents, b);
  for (Label label : {a, b, rootA, rootB}) ElemVec_Set(parents, label, std::min(rootA, rootB));
}

// Looks only at neighbours the raster scan has already visited. Places outside the plane read as
// the edge label, which covers the top, left and right sides.
Result LabelPixel(View<Label> labels, int x, int y, Parents& parents) {
  const auto at = [&](int column, int row) {
    return labels.contains(column, row) ? labels.at(column, row) : kEdgeLabel;
  };
  // The bottom side needs this extra test, as no neighbour below is looked at.
  const Label below = y == labels.height - 1 ? kEdgeLabel : kBackgroundLabel;
  Label& label = labels.at(x, y);
  for (Label neighbour : {at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1), below}) {
    if (neighbour == kBackgroundLabel || neighbour == label) continue;
    if (label != kBackgroundLabel) SegRegion_UnionLabels(parents, label, neighbour);
    if (label == kBackgroundLabel || neighbour < label) label = neighbour;
  }
  if (label != kBackgroundLabel) return POK;
  // The new label equals the index it is pushed at, which makes it its own root.
  label = static_cast<Label>(ElemVec_Count(parents));
  return ElemVec_Push(parents, label) == POK ? POK : PERR_NO_MEMORY;
}

/// Replaces each parent by the number of its component, and gives the count of those.
Label NumberComponents(Parents& parents) {
  // One ascending pass suffices, because a smaller parent has already been replaced by its
  // component number. Parents 0, 1, 2, 2, 3 become 0, 1, 2, 2, 2, with a count of 3. Background
  // and edge keep 0 and 1.
  Label count = 0;
  for (Label label = 0; label < ElemVec_Count(parents); ++label) {
    const Label parent = ParentOf(parents, label);
    ElemVec_Set(parents, label, parent == label ? count++ : ParentOf(parents, parent));
  }
  return count;
}

}  // namespace

Result SegRegion_ResizePlane(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  Buffer<uint16_t> work;
  RETURN_IF_FAILED(work.allocate(ImgResize_PlaneWorkSize(dst.width), memory));
  return ImgResize_PlaneBilinear(work.span(), src, dst);
}

void SegRegion_Softmax(const SegPlanes& planes) {
  for (int y = 0; y < planes.size.height; ++y) {
    for (int x = 0; x < planes.size.width; ++x) {
      const auto value = [&](int channel) -> float& { return planes[channel].at(x, y); };
      float greatest = value(0), sum = 0;
      // Subtracting the greatest score keeps every exponential at or below 1, so none overflows,
      // and makes the sum at least 1.
      for (int c = 1; c < planes.channels; ++c) greatest = std::max(greatest, value(c));
      for (int c = 0; c < planes.channels; ++c) {
        value(c) = std::exp(value(c) - greatest);
        sum += value(c);
      }
      for (int c = 0; c < planes.channels; ++c) value(c) /= sum;
      if (planes.channels == 2) value(1) = 1 - value(0);
    }
  }
}

Result SegRegion_LabelComponents(MemMgr* memory, View<uint8_t> plane) {
  Plane<Label> labels;
  Parents parents;
  RETURN_IF_FAILED(labels.allocateZeroed(plane.size(), memory));
  RETURN_IF_FAILED(ElemVec_Create(parents));
  // Pushed in this order, the two reserved labels sit at their own indices as roots.
  for (Label label : {kBackgroundLabel, kEdgeLabel}) ElemVec_Push(parents, label);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      if (plane.at(x, y) >= kLeastForegroundLevel) RETURN_IF_FAILED(LabelPixel(labels, x, y, parents));
    }
  }

  Buffer<uint32_t> areas;
  RETURN_IF_FAILED(areas.allocateZeroed(NumberComponents(parents)));
  for (Label& label : std::span(labels.data, static_cast<size_t>(labels.width) * labels.height)) {
    label = ParentOf(parents, label);
    ++areas[label];
  }
  // On a plane of 100 by 100 the limit is 200 pixels: a component of 199 is cleared, one of 200
  // stays.
  const double leastArea = kLeastComponentShare * plane.width * plane.height;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      if (const Label label = labels.at(x, y); label > kEdgeLabel && areas[label] < leastArea) plane.at(x, y) = 0;
    }
  }
  return POK;
}

}  // namespace zeph
