/*
 * Works out prior boxes, final detections and region proposals in plain double arithmetic. The
 * overloads share a few helpers: BoxAround turns a centre and a size into corners, KeepBest orders
 * candidates by score and cuts the list, Suppress drops what overlaps a better box, and Append
 * writes the corners that remain. Suppress relies on the order that KeepBest leaves, so it has to
 * run second. Nothing is kept between calls.
 */
#include "support/net_reference_boxes.h"

#include <algorithm>

namespace zeph::test {
namespace {

struct ScoredBox {
  double left, top, right, bottom;
  double score = 0;
  int label = 0;
};

// Leaves the score and the label at 0, so a caller that needs them sets them afterwards.
ScoredBox BoxAround(double centreX, double centreY, double width, double height) {
  return {centreX - width / 2, centreY - height / 2, centreX + width / 2, centreY + height / 2};
}

void Append(std::vector<double>& rows, const ScoredBox& box) {
  rows.insert(rows.end(), {box.left, box.top, box.right, box.bottom});
}

// The sort is stable, so boxes of equal score stay in the order in which they were found and the
// rows are reproducible. A negative limit would turn into a huge size_t here and keep the whole
// list.
void KeepBest(std::vector<ScoredBox>& boxes, size_t count) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  boxes.resize(std::min(boxes.size(), count));
}

/// Intersection over union; `unit` is added to every side.
double Overlap(const ScoredBox& a, const ScoredBox& b, double unit) {
  // With a unit of 1 the edges count as pixels that belong to the box: 0 to 9 is 10 wide, against
  // 9 with a unit of 0.
  const auto area = [&](const ScoredBox& box) { return (box.right - box.left + unit) * (box.bottom - box.top + unit); };
  const ScoredBox common = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                            std::min(a.bottom, b.bottom)};
  // Without this, boxes that are apart in both directions would get two negative sides, whose
  // product can pass for a real area.
  if (common.left > common.right || common.top > common.bottom) return 0;
  return area(common) / (area(a) + area(b) - area(common));
}

// Compares each box with the kept ones only, so a dropped box suppresses nothing. If A covers B
// and B covers C, but A does not cover C, then A and C stay. An overlap equal to the threshold is
// allowed.
std::vector<ScoredBox> Suppress(const std::vector<ScoredBox>& sorted, double threshold, double unit) {
  std::vector<ScoredBox> kept;
  for (const ScoredBox& box : sorted) {
    const auto covers = [&](const ScoredBox& better) { return Overlap(box, better, unit) > threshold; };
    if (std::none_of(kept.begin(), kept.end(), covers)) kept.push_back(box);
  }
  return kept;
}

/// The widths and heights of the priors of one cell.
std::vector<std::pair<double, double>> PriorSizes(const model::PriorBox& op) {
  std::vector<std::pair<double, double>> sizes;
  for (size_t i = 0; i < op.minSizes.size(); ++i) {
    const double side = op.minSizes[i];
    sizes.emplace_back(side, side);
    // A square with the geometric mean of both sizes: 30 and 60 give about 42.4. When there are
    // maximum sizes, each minimum size needs one.
    if (!op.maxSizes.empty()) sizes.emplace_back(std::sqrt(side * op.maxSizes[i]), std::sqrt(side * op.maxSizes[i]));
    for (const double ratio : op.aspectRatios) {
      // The area stays that of the square: side 10 with ratio 4 gives 20 x 5, and the flipped one
      // is 5 x 20.
      sizes.emplace_back(side * std::sqrt(ratio), side / std::sqrt(ratio));
      if (op.flip) sizes.emplace_back(side / std::sqrt(ratio), side * std::sqrt(ratio));
    }
  }
  return sizes;
}

}  // namespace

// Only the shapes of the inputs matter here, the first for the grid of cells and the second for
// the image. Corners come out as shares of the image.
std::vector<double> ReferenceBoxes(const model::PriorBox& op, const std::vector<NetTensor>& inputs) {
  const model::Shape &cells = inputs[0].shape, &image = inputs[1].shape;
  std::vector<double> rows;
  for (int y = 0; y < cells.height; ++y) {
    for (int x = 0; x < cells.width; ++x) {
      for (const auto& [width, height] : PriorSizes(op)) {
        Append(rows, BoxAround((x + double{op.offset}) / cells.width, (y + double{op.offset}) / cells.height,
                               width / image.width, height / image.height));
      }
    }
  }
  if (op.clip) {
    for (double& value : rows) value = std::clamp(value, 0.0, 1.0);
  }
  // One set of variances per box follows after all the boxes, which is the layout that the
  // DetectionOutput overload reads. The count is taken once, before the rows start to grow.
  for (size_t i = rows.size() / 4; i > 0; --i) rows.insert(rows.end(), op.variances.begin(), op.variances.end());
  return rows;
}

std::vector<double> ReferenceBoxes(const model::DetectionOutput& op, const std::vector<NetTensor>& inputs) {
  // The width covers the coordinates alone; the variances lie behind them, another 4 * priors
  // values on.
  const int priors = inputs[2].shape.width / 4;
  std::vector<ScoredBox> found;
  for (int label = 0; label < op.classes; ++label) {
    if (label == op.background) continue;
    std::vector<ScoredBox> candidates;
    for (int i = 0; i < priors; ++i) {
      const double* prior = &inputs[2].values[4 * i];
      // The variance for a box sits exactly 4 * priors values after its coordinate, hence the
      // index relative to `prior`.
      const auto offset = [&](int k) { return inputs[0].values[4 * i + k] * prior[4 * priors + k]; };
      const double width = prior[2] - prior[0], height = prior[3] - prior[1];
      // Offsets are relative to the size of the prior. For a prior from 0.2 to 0.6, a scaled
      // offset of 0.25 puts the centre at 0.2 + 0.4 * 0.75 = 0.5.
      ScoredBox box = BoxAround(prior[0] + width * (0.5 + offset(0)), prior[1] + height * (0.5 + offset(1)),
                                width * std::exp(offset(2)), height * std::exp(offset(3)));
      box.score = inputs[1].values[i * op.classes + label];
      box.label = label;
      if (box.score > op.confidenceThreshold) candidates.push_back(box);
    }
    // Limit and suppression apply within one label, so overlapping boxes of different labels can
    // both survive.
    KeepBest(candidates, op.topK);
    for (const ScoredBox& box : Suppress(candidates, op.nmsThreshold, 0)) found.push_back(box);
  }
  // Ranks the survivors of all labels together; on equal scores the lower label comes first.
  KeepBest(found, op.keepTopK);

  std::vector<double> rows;
  for (const ScoredBox& box : found) {
    rows.insert(rows.end(), {static_cast<double>(box.label), box.score});
    Append(rows, box);
  }
  return rows;
}

std::vector<double> ReferenceBoxes(const model::Proposal& op, const std::vector<NetTensor>& inputs) {
  const NetTensor &scores = inputs[0], &deltas = inputs[1];
  const double lastRow = inputs[2].values[0] - 1, lastColumn = inputs[2].values[1] - 1;
  const double minSide = inputs[2].values[2] * op.minSize;
  // There are two score channels per anchor, and only the second half is read below.
  const int anchors = scores.shape.channels / 2;

  std::vector<ScoredBox> candidates;
  for (int a = 0; a < anchors; ++a) {
    // Scales vary fastest: with three of them, anchor 4 has ratio 1 and scale 1, counted from 0.
    const double ratio = op.ratios[a / op.scales.size()], scale = op.scales[a % op.scales.size()];
    // The rounding comes before the scale. Base size 16 with ratio 0.5 gives 23 x 12, and scale 8
    // then makes it 184 x 96.
    const double baseWidth = std::round(op.baseSize / std::sqrt(ratio));
    const double width = scale * baseWidth, height = scale * std::round(ratio * baseWidth);
    for (int y = 0; y < scores.shape.height; ++y) {
      for (int x = 0; x < scores.shape.width; ++x) {
        const auto delta = [&](int k) { return deltas.at(4 * a + k, y, x); };
        ScoredBox box = BoxAround(op.baseSize / 2.0 + x * op.featureStride + width * delta(0),
                                  op.baseSize / 2.0 + y * op.featureStride + height * delta(1),
                                  width * std::exp(delta(2)), height * std::exp(delta(3)));
        // Clamping precedes the size test, so a box that sticks out of the image is judged by the
        // part inside it.
        box = {std::clamp(box.left, 0.0, lastColumn), std::clamp(box.top, 0.0, lastRow),
               std::clamp(box.right, 0.0, lastColumn), std::clamp(box.bottom, 0.0, lastRow),
               scores.at(anchors + a, y, x)};
        if (std::min(box.right - box.left, box.bottom - box.top) + 1 >= minSide) candidates.push_back(box);
      }
    }
  }
  // A limit of 0 or less keeps all candidates, but they still have to be sorted for Suppress.
  KeepBest(candidates, op.preNmsTopN > 0 ? op.preNmsTopN : candidates.size());

  std::vector<double> rows;
  for (const ScoredBox& box : Suppress(candidates, op.nmsThreshold, 1)) Append(rows, box);
  return rows;
}

}  // namespace zeph::test
