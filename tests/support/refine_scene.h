// A drawn scene with all the maps that the disparity refinement takes.
#pragma once

#include <opencv2/imgproc.hpp>

#include "refine/grid/guide_grid.h"
#include "refine/refine.h"
#include "support/images.h"

namespace zeph::test {

inline cv::Rect AsCvRect(const Rect& rect) { return {rect.left, rect.top, Rect_Width(rect), Rect_Height(rect)}; }

/// Starts as a grey wall at one level, with confidence 8192 everywhere. One disparity is five levels.
struct RefineFixture {
  static constexpr int32_t kConfidence = 8192;

  cv::Mat1b disparity, sideA, sideB, marks, gray, person;
  cv::Mat1i confidence;
  cv::Mat2b chroma;
  cv::Mat3b bgr;
  std::vector<Rect> faces, hands, bodies;
  std::vector<int32_t> orientations = std::vector<int32_t>(16, 1);
  int degree = 0;
  bool lowLight = false;

  RefineFixture(cv::Size size, uint8_t wall)
      : disparity(size, wall),
        sideA(size, 0),
        sideB(size, 50),
        marks(size, 0),
        gray(size, 80),
        person(size, 0),
        confidence(size, kConfidence),
        chroma(size, {128, 128}),
        bgr(size, {80, 80, 80}) {}

  void addPerson(const Rect& body, const Rect& face, uint8_t level) {
    disparity(AsCvRect(body)) = level;
    person(AsCvRect(body)) = 255;
    gray(AsCvRect(body)) = 170;
    chroma(AsCvRect(body)) = cv::Vec2b(150, 110);
    faces.push_back(face);
  }

  /// Blotches of up to `amplitude` levels in the luma, and a third of that in the chroma.
  void addTexture(int amplitude) {
    cv::RNG random(1);
    const auto blotch = [&](cv::Mat& plane, int levels) {
      cv::Mat noise(plane.size() / 8, plane.type());
      random.fill(noise, cv::RNG::UNIFORM, 0, levels);
      cv::resize(noise, noise, plane.size());
      plane += noise;
    };
    blotch(gray, amplitude);
    blotch(chroma, amplitude / 3);
  }

  /// Turns these shares of the pixels into distrusted holes, in small patches, and into outliers.
  void damage(double holes, double outliers) {
    cv::RNG random(2);
    const auto somewhere = [&] { return cv::Point{random.uniform(0, gray.cols), random.uniform(0, gray.rows)}; };
    for (int i = 0; i < outliers * gray.total(); ++i) disparity(somewhere()) = random.uniform(1, 256);
    for (int i = 0; i < holes * gray.total() / 25; ++i)
      cv::rectangle(disparity, cv::Rect(somewhere(), cv::Size(5, 5)), 0, cv::FILLED);
    confidence.setTo(1, disparity == 0);
  }

  RefineMaps maps() const {
    return {AsView(disparity), AsView<int32_t>(confidence), AsView(sideA), AsView(sideB), AsView(marks), 51};
  }

  RefineScene scene() const {
    const auto count = [](const std::vector<Rect>& boxes) { return static_cast<int32_t>(boxes.size()); };
    return {AsView(gray),
            AsView<Pixel2>(chroma),
            AsView<Pixel3>(bgr),
            AsView(person),
            AsView(person),
            {faces.data(), orientations.data(), count(faces)},
            {hands.data(), nullptr, count(hands)},
            {bodies.data(), nullptr, count(bodies)},
            degree,
            lowLight};
  }

  Owned<GuideGrid> grid(TaskPool* pool) const {
    return DispRefine_CreateGuideGrid(pool, AsView(gray), AsView<Pixel2>(chroma), kPictureGridParam);
  }

  /// The disparity and the confidence of a pixel.
  std::pair<int, int> at(int x, int y) const { return {disparity(y, x), confidence(y, x)}; }
};

}  // namespace zeph::test
