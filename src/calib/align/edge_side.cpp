/*
 * Turns an image into the contour points and per-pixel maps that the matching compares. Canny
 * edges are traced into contours, short ones are erased, and a distance transform then gives each
 * pixel its distance to the nearest remaining edge pixel and that pixel's label. The label leads
 * to a contour point, whose normal fills the orientation map. Template and search image take the
 * same path with different thresholds.
 */
#include "calib/align/edge_side.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "calib/align/parallel_for.h"

namespace zeph {
namespace {

struct EdgeThresholds {
  double cannyLow;
  double cannyHigh;
  // Must be at least 3, because a point's normal needs a neighbour on both sides.
  size_t minContourPoints;
};

constexpr EdgeThresholds kTemplateThresholds{24, 90, 40};
constexpr EdgeThresholds kSearchThresholds{6, 90, 30};

/// OpenCV returns contours in no other container.
using Contours = std::vector<std::vector<cv::Point>>;

// A header over the view's own memory, without a copy, so the view's pixels must outlive it.
// OpenCV takes only a non-const pointer; a matrix over a const view must therefore only be read.
template <typename T>
cv::Mat MatOver(View<T> view, int type) {
  return {view.height, view.width, type, const_cast<std::remove_const_t<T>*>(view.data),
          static_cast<size_t>(view.pitch)};
}

/// The long contours. `background` becomes 0 on edges, but for those of the short contours, and 255 elsewhere.
Contours EdgeMatch_FindContours(const cv::Mat& image, const EdgeThresholds& thresholds, cv::Mat& background) {
  cv::Mat edges;
  cv::Canny(image, edges, thresholds.cannyLow, thresholds.cannyHigh);
  // The distance transform measures to the nearest zero, so the edges have to be the zeros.
  cv::bitwise_not(edges, background);
  Contours contours;
  cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
  const auto isShort = [&](const auto& contour) { return contour.size() < thresholds.minContourPoints; };
  for (const auto& contour : contours) {
    if (!isShort(contour)) continue;
    for (const cv::Point point : contour) background.at<uint8_t>(point) = 255;
  }
  std::erase_if(contours, isShort);
  return contours;
}

// Gives the same angle for both directions along the line: a horizontal one yields three quarters
// of a turn, about 4.71. A vertical one has no finite slope and is set to a half turn, as are two
// equal points, which occur where a contour doubles back.
float EdgeMatch_LineNormal(cv::Point from, cv::Point to) {
  if (from.x == to.x) return kEdgeMatchHalfTurn;
  return static_cast<float>(std::atan2(-1.0, static_cast<double>(to.y - from.y) / (to.x - from.x)) + 6.2831852);
}

/// Each point gets the normal of the chord between its neighbours; the two ends get that of the point next to them.
void EdgeMatch_ContourAngles(const Contours& contours, EdgeMatchPoint* out) {
  for (const auto& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      // In a contour of 40 points, point 0 uses the chord from 0 to 2 and point 39 the one from 37
      // to 39.
      const size_t centre = Clamp(i, 1, contour.size() - 2);
      *out++ = {{contour[i].x, contour[i].y}, EdgeMatch_LineNormal(contour[centre - 1], contour[centre + 1])};
    }
  }
}

/// For each label, the last point that carries it.
void EdgeMatch_LabelIndex(const Contours& contours, ConstView<int32_t> labels, int32_t* pointOfLabel) {
  // Counts in the same order in which EdgeMatch_ContourAngles writes the points, so the numbers
  // are valid indices into them.
  int32_t index = 0;
  for (const auto& contour : contours) {
    for (const cv::Point point : contour) pointOfLabel[labels.at(point.x, point.y)] = index++;
  }
}

Result EdgeMatch_OrientationMap(const Contours& contours, ConstView<int32_t> labels, int lastLabel,
                                EdgeMatchSide& side) {
  size_t pointCount = 0;
  for (const auto& contour : contours) pointCount += contour.size();
  side.points.resize(pointCount);
  Buffer<int32_t> pointOfLabel;  // a label on no contour names the first point
  RETURN_IF_FAILED(pointOfLabel.allocateZeroed(static_cast<size_t>(lastLabel) + 1));
  RETURN_IF_FAILED(side.orientations.allocate(labels.size()));

  // The two sections write to separate arrays and can run side by side. The loop after them reads
  // both, so they must be finished by then.
  EdgeMatch_ParallelFor(2, 2, [&](int section) {
    if (section == 0) return EdgeMatch_ContourAngles(contours, side.points.data());
    EdgeMatch_LabelIndex(contours, labels, pointOfLabel.data());
  });
  EdgeMatch_ParallelFor(kEdgeMatchThreads, labels.height, [&](int y) {
    for (int x = 0; x < labels.width; ++x)
      side.orientations.at(x, y) = side.points[pointOfLabel[labels.at(x, y)]].angle;
  });
  return POK;
}

Result ExtractEdges(const cv::Mat& image, const EdgeThresholds& thresholds, float distanceLimit, EdgeMatchSide& side) {
  cv::Mat background;
  const Contours contours = EdgeMatch_FindContours(image, thresholds, background);
  // Each remaining edge pixel gets a label of its own, so their number is also the highest label.
  const int edgePixels = static_cast<int>(background.total()) - cv::countNonZero(background);
  if (contours.empty() || edgePixels == 0) return VSDA_ERR_UNSUPPORTED;

  Plane<int32_t> labels;  // of the nearest edge pixel, counted from 1
  RETURN_IF_FAILED(labels.allocate({image.cols, image.rows}));
  RETURN_IF_FAILED(side.distances.allocate(labels.size()));
  // Size and type must match what the transform produces; otherwise OpenCV would allocate new
  // memory and leave the planes unfilled.
  cv::Mat distances = MatOver(side.distances, CV_32F), labelMat = MatOver(labels, CV_32S);
  cv::distanceTransform(background, distances, labelMat, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
  // With a limit of 10, a distance of 9.8 stays and 10.2 becomes 0. A template point that far from
  // any contour then adds only its turn to the cost.
  std::replace_if(
      distances.begin<float>(), distances.end<float>(), [&](float d) { return d > distanceLimit; }, 0.0f);
  return EdgeMatch_OrientationMap(contours, labels, edgePixels, side);
}

}  // namespace

Result EdgeMatch_ExtractTemplateEdges(ConstView<uint8_t> image, float distanceLimit, EdgeMatchSide& side) {
  return ExtractEdges(MatOver(image, CV_8UC1), kTemplateThresholds, distanceLimit, side);
}

Result EdgeMatch_ExtractSearchEdges(ConstView<Pixel3> image, float distanceLimit, EdgeMatchSide& side) {
  return ExtractEdges(MatOver(image, CV_8UC3), kSearchThresholds, distanceLimit, side);
}

}  // namespace zeph
