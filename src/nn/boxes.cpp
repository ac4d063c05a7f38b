/*
 * Turns a detector's raw offsets and class scores into a ranked list of labelled boxes. The boxes
 * are decoded once and shared by all classes. Each class then filters by score, sorts, cuts to its
 * best candidates and suppresses overlaps in one common workspace, which the next class
 * overwrites, so its survivors are copied out first. A last sort ranks the classes against each
 * other before the best records are copied to the output. Suppression depends on the sort having
 * run, and both work in place.
 */
#include "nn/boxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/owners.h"
#include "nn/log.h"

namespace zeph {
namespace {

constexpr int kBoxFloats = 4;
constexpr int kRecordFloats = 6;
// The final copy moves whole structs into a float buffer whose room was checked in floats, so
// padding or a new field would break it.
static_assert(sizeof(QvrtDetection) == kRecordFloats * sizeof(float));

float Area(const QvrtBox& box, float unit) { return (box.x1 - box.x0 + unit) * (box.y1 - box.y0 + unit); }

// Boxes from 0 to 9 and from 5 to 14 across, both 0 to 9 down, share 5 x 10 pixels with kPixels:
// 50 / (100 + 100 - 50) = 0.33. With kContinuous it is 36 / 126 = 0.29. Two empty continuous boxes
// give 0 / 0, a NaN that exceeds no threshold, so neither drops the other.
float Overlap(const QvrtBox& a, const QvrtBox& b, QvrtBoxExtent extent) {
  const float unit = extent == QvrtBoxExtent::kPixels ? 1 : 0;
  float intersection = 0;
  if (!(a.x0 > b.x1 || a.x1 < b.x0 || a.y0 > b.y1 || a.y1 < b.y0)) {
    const float width = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + unit;
    const float height = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + unit;
    intersection = extent == QvrtBoxExtent::kPixels ? std::max(width, 0.f) * std::max(height, 0.f) : width * height;
  }
  return intersection / (Area(a, unit) + Area(b, unit) - intersection);
}

// The offsets move the centre in units of the prior's side and scale the side exponentially. A
// prior from 0.2 to 0.4 with a centre variance of 0.1, a centre offset of 1 and a size offset of 0
// becomes 0.22 to 0.42.
QvrtBox DecodeBox(const float* prior, const float* variance, const float* offset, QvrtSideRounding rounding) {
  float centre[2], half[2];
  for (int axis = 0; axis < 2; ++axis) {
    const float side = prior[axis + 2] - prior[axis];
    centre[axis] = (prior[axis] + prior[axis + 2]) * 0.5f + side * (variance[axis] * offset[axis]);
    const double growth = std::exp(double{variance[axis + 2] * offset[axis + 2]});
    half[axis] = 0.5f * (rounding == QvrtSideRounding::kAfterProduct ? static_cast<float>(growth * side)
                                                                     : static_cast<float>(growth) * side);
  }
  return {centre[0] - half[0], centre[1] - half[1], centre[0] + half[0], centre[1] + half[1]};
}

// Null data fails even for a count of 0.
bool HoldsAtLeast(std::span<const float> values, int64_t count) { return values.data() && std::ssize(values) >= count; }

/// The best boxes of one class that suppression leaves, at the front of `workspace`.
std::span<QvrtDetection> DetectClass(int label, std::span<const QvrtBox> boxes, std::span<const float> confidence,
                                     const QvrtDetectionOutputLayer& layer, std::span<QvrtDetection> workspace) {
  int count = 0;
  for (size_t prior = 0; prior < boxes.size(); ++prior) {
    const float score = confidence[prior * layer.iClassNum + label];
    // A NaN score fails this comparison and is dropped.
    if (score > layer.fConfidenceThreshold) workspace[count++] = {static_cast<float>(label), score, boxes[prior]};
  }
  qvSortDetections(workspace.first(count));
  return qvSuppressOverlaps(workspace.first(std::clamp(layer.iTopK, 0, count)), layer.fNmsThreshold,
                            QvrtBoxExtent::kContinuous);
}

}  // namespace

void qvSortDetections(std::span<QvrtDetection> detections) {
  while (detections.size() > 1) {
    ptrdiff_t i = 0, j = std::ssize(detections) - 1;
    const float pivot = detections[j / 2].score;
    while (i <= j) {
      while (detections[i].score > pivot) ++i;
      while (detections[j].score < pivot) --j;
      // Equal indices must also pass through here, since the swap is what moves both on and ends
      // the loop. Scores equal to the pivot stop both scans, which keeps them in range but
      // reorders ties.
      if (i <= j) std::swap(detections[i++], detections[j--]);
    }
    // Recursing only into the shorter side keeps the stack shallow for any scores.
    auto shorter = detections.first(j + 1), longer = detections.subspan(i);
    if (shorter.size() > longer.size()) std::swap(shorter, longer);
    qvSortDetections(shorter);
    detections = longer;
  }
}

std::span<QvrtDetection> qvSuppressOverlaps(std::span<QvrtDetection> sorted, float threshold, QvrtBoxExtent extent) {
  size_t kept = 0;
  for (const QvrtDetection& candidate : sorted) {
    const auto covers = [&](const QvrtDetection& better) {
      return Overlap(candidate.box, better.box, extent) > threshold;
    };
    // Only survivors are compared, so a dropped box drops no other: if A covers B and B covers C
    // but A does not cover C, A and C remain. kept never passes the candidate's own index, so no
    // unread entry is overwritten.
    if (std::none_of(sorted.begin(), sorted.begin() + kept, covers)) sorted[kept++] = candidate;
  }
  return sorted.first(kept);
}

QvrtStatus qvSelectDetections(const QvrtDetectionInputs& inputs, const QvrtDetectionOutputLayer& layer,
                              QvrtSideRounding rounding, std::span<float> output) {
  const int64_t priorCount = inputs.priorRowLength / kBoxFloats;
  if (!layer.hasValidThresholds() || priorCount < 0 ||
      !HoldsAtLeast(inputs.priors, int64_t{2} * inputs.priorRowLength) ||
      !HoldsAtLeast(inputs.location, priorCount * kBoxFloats) ||
      !HoldsAtLeast(inputs.confidence, priorCount * layer.iClassNum) ||
      !HoldsAtLeast(output, int64_t{layer.iKeepTopK} * kRecordFloats)) {
    return QVRT_ERR_DETECTION;
  }
  // Having nothing to select counts as success and leaves the output untouched.
  if (priorCount == 0 || std::min({layer.iClassNum, layer.iTopK, layer.iKeepTopK}) < 1) return 0;

  Buffer<QvrtBox> boxes;
  Buffer<QvrtDetection> workspace, survivors;
  if (boxes.allocate(priorCount) != POK) {
    QVRT_LOG("Error: Malloc pfBBoxes.\n");
    return QVRT_ERR_DETECTION;
  }
  // An upper bound for the appends below: 21 classes, an iTopK of 400 and 100 priors need 2100
  // entries.
  const int64_t mostSurvivors = layer.iClassNum * std::min<int64_t>(layer.iTopK, priorCount);
  if (workspace.allocate(priorCount) != POK || survivors.allocate(mostSurvivors) != POK) return QVRT_ERR_DETECTION;

  for (int64_t i = 0; i < priorCount; ++i) {
    const float* prior = &inputs.priors[i * kBoxFloats];
    // The variances lie one full row after their box, at the same offset.
    boxes[i] = DecodeBox(prior, prior + inputs.priorRowLength, &inputs.location[i * kBoxFloats], rounding);
  }
  size_t count = 0;
  for (int label = 0; label < layer.iClassNum; ++label) {
    if (label == layer.iBackgroundLabel) continue;
    for (const QvrtDetection& found : DetectClass(label, boxes.span(), inputs.confidence, layer, workspace.span())) {
      survivors[count++] = found;
    }
  }
  qvSortDetections(survivors.span().first(count));
  std::memcpy(output.data(), survivors.data(), std::min<size_t>(count, layer.iKeepTopK) * sizeof(QvrtDetection));
  return 0;
}

}  // namespace zeph
