/*
 * Pins down how detections are sorted, thinned out by overlap and decoded from network output. The
 * first two tests call the sort and the suppression directly on small lists, and the last runs the
 * whole selection on planted priors, then repeats it with each buffer one value too short.
 */
#include "nn/boxes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// A stable sort would give 4, 0, 1, 2, 3, so replacing the algorithm changes which of several
// equal detections comes first.
TEST(Boxes, EqualScoresEndInTheQuicksortsOrder) {
  QvrtDetection list[] = {{0, 1, {}}, {1, 1, {}}, {2, 1, {}}, {3, 1, {}}, {4, 2, {}}};
  qvSortDetections(list);
  std::vector<float> labels;
  for (const QvrtDetection& entry : list) labels.push_back(entry.label);
  EXPECT_EQ(labels, (std::vector<float>{4, 3, 2, 0, 1}));
}

TEST(Boxes, SuppressionIsStrictAndOnlyPixelBoxesShareAnEdge) {
  const auto survivors = [](QvrtBox second, float threshold, QvrtBoxExtent extent) {
    QvrtDetection pair[] = {{0, 2, {0, 0, 2, 2}}, {0, 1, second}};
    return qvSuppressOverlaps(pair, threshold, extent).size();
  };
  // Intersection 2 over union 4 is exactly 0.5, which survives a threshold of 0.5 but not 0.49.
  EXPECT_EQ(survivors({0, 0, 1, 2}, 0.5f, QvrtBoxExtent::kContinuous), 2u);
  EXPECT_EQ(survivors({0, 0, 1, 2}, 0.49f, QvrtBoxExtent::kContinuous), 1u);
  EXPECT_EQ(survivors({2, 0, 4, 2}, 0.19f, QvrtBoxExtent::kContinuous), 2u);
  // Counted in pixels, both boxes are 3 by 3 and share a column of 3, so the overlap is 3 / 15 =
  // 0.2.
  EXPECT_EQ(survivors({2, 0, 4, 2}, 0.19f, QvrtBoxExtent::kPixels), 1u);
}

TEST(Boxes, PlantedDetectionsAreRecovered) {
  const LogCapture quiet;
  // Prior 1 duplicates prior 0; prior 2 is moved right by half its width and doubled in height.
  const float priors[] = {0,    0,    2,    2,    0,    0,    2,    2,    4,    4,    6,    6,
                          0.1f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f, 0.2f, 0.2f};
  const float location[] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 5 * std::log(2.f)};
  const float confidence[] = {0.99f, 0.7f, 0.5f, 0.99f, 0.6f, 0, 0.99f, 0, 0.8f};
  const QvrtDetectionInputs inputs{confidence, location, priors, 12};
  const QvrtDetectionOutputLayer layer{3, 10, 3, 0, 0.45f, 0.5f};
  std::vector<float> output(18, -1);
  const auto select = [&](const QvrtDetectionInputs& from, size_t room) {
    return qvSelectDetections(from, layer, QvrtSideRounding::kAfterProduct, {output.data(), room});
  };
  ExpectAllocationFailuresReported([&] { return select(inputs, 18); });
  // Prior 2 moves by 5 * 0.1 * 2 = 1 and grows to 2 * exp(0.2 * 5 * ln 2) = 4 high. The 0.6 of the
  // duplicate is suppressed, and the last row keeps its -1.
  const float expected[] = {2, 0.8f, 5, 3, 7, 7, 1, 0.7f, 0, 0, 2, 2, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(output[i], expected[i], 1e-5) << i;

  EXPECT_EQ(select(inputs, 17), 835);
  EXPECT_EQ(select({{confidence, 8}, location, priors, 12}, 18), 835);
  EXPECT_EQ(select({confidence, {location, 11}, priors, 12}, 18), 835);
  EXPECT_EQ(select({confidence, location, {priors, 23}, 12}, 18), 835);
}

}  // namespace
}  // namespace zeph::test
