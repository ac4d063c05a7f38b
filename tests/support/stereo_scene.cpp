/*
 * Draws a synthetic stereo pair whose true disparity is known at every pixel, and answers
 * questions about that truth. The constructor paints a wall and a card once and captures them
 * twice, shifted by their disparities and with separate noise. The geometry it fixes then serves
 * disparityAt, on which isClear builds, and points draws its matches from the pixels that isClear
 * accepts. DiamondRegion is independent of the scene and narrows a stage input to a diamond. Fixed
 * seeds make runs repeatable.
 */
#include "support/stereo_scene.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

constexpr int kTextureMargin = 128;  // pixels: the wall goes on beyond both sides of the main view
constexpr int kClearMargin = 6;

/// Fine grain whose contrast swells and fades, so that support windows come in all sizes.
cv::Mat RandomTexture(cv::Size size, double mean, cv::RNG& random) {
  // The contrast is drawn on a coarse grid, about one value per 32 pixels, and stretched to full
  // size, so it changes slowly while the grain stays fine.
  cv::Mat grain(size, CV_32F), contrast(size / 32 + cv::Size(2, 2), CV_32F);
  random.fill(grain, cv::RNG::NORMAL, 0, 1);
  cv::GaussianBlur(grain, grain, {}, 0.8);
  random.fill(contrast, cv::RNG::UNIFORM, 15, 110);
  cv::resize(contrast, contrast, size);
  return grain.mul(contrast) + mean;
}

void Capture(const cv::Mat& light, double noiseSigma, cv::RNG& random, ImageMat& image) {
  cv::Mat noise(light.size(), CV_32F);
  random.fill(noise, cv::RNG::NORMAL, 0, noiseSigma);
  CV_Assert(ImageMat_Create(image, light.rows, light.cols, IMT_U8C1) == POK);
  // The conversion rounds and clamps to 0 to 255, so strong grain plus noise saturates instead of
  // wrapping round.
  cv::Mat(light + noise).convertTo(AsCvMat(image.view()), CV_8U);
}

}  // namespace

TwoPlaneScene::TwoPlaneScene(Size extent, int wallDisparity, int cardDisparity, double noiseSigma)
    : size(extent),
      wall(wallDisparity),
      card(cardDisparity),
      cardRect(size.width * 2 / 5, size.height * 3 / 10, size.width * 3 / 10, size.height * 2 / 5) {
  cv::RNG random(1);
  const cv::Mat wallTexture = RandomTexture({size.width + 2 * kTextureMargin, size.height}, 110, random);
  const cv::Mat cardTexture = RandomTexture(cardRect.size(), 145, random);
  // A wall point at x in the main view lands at x - wallShift here, and a card point at x -
  // cardShift. The wall shift must stay within kTextureMargin on either side, or the cut leaves
  // the texture.
  const auto view = [&](int wallShift, int cardShift) {
    cv::Mat light = wallTexture.clone();
    cardTexture.copyTo(light(cardRect + cv::Point(kTextureMargin + wallShift - cardShift, 0)));
    return light(cv::Rect(kTextureMargin + wallShift, 0, size.width, size.height));
  };
  Capture(view(0, 0), noiseSigma, random, luma);
  Capture(view(wall, card), noiseSigma, random, aux);
  CV_Assert(ImageMat_CreateFromSize(chroma, size, IMT_U8C2) == POK);
  AsCvMat(chroma.view<Pixel2>()) = cv::Scalar(118, 140);
  AsCvMat(chroma.view<Pixel2>())(cardRect) = cv::Scalar(150, 112);
}

StereoStageInput TwoPlaneScene::input() const {
  // The input holds addresses of this scene's images, so the scene must outlive it and stay where
  // it is.
  return {.luma = &luma, .chroma = &chroma, .aux = &aux, .minDisparityHint = wall, .rangeHint = card};
}

int TwoPlaneScene::disparityAt(int x, int y) const { return cardRect.contains({x, y}) ? card : wall; }

bool TwoPlaneScene::isClear(int x, int y, int margin) const {
  const cv::Rect around(x - margin, y - margin, 2 * margin + 1, 2 * margin + 1), frame(0, 0, size.width, size.height);
  // A pixel at x shows in the second view at x - disparity. With a disparity of 20, columns 0 to
  // 19 have no counterpart there.
  const cv::Rect seen = frame & (frame + cv::Point(disparityAt(x, y), 0));
  // The card hides a strip of wall in the second view. With card 24, wall 8 and a card from column
  // 128, wall columns 112 to 127 are lost, so they count as neither plane.
  const cv::Rect cardAndShadow = cardRect | (cardRect - cv::Point(card - wall, 0));
  return (around & seen) == around && ((around & cardRect) == around || (around & cardAndShadow).empty());
}

std::vector<PointPair> TwoPlaneScene::points(int count) const {
  std::vector<PointPair> pairs;
  // Draws until enough clear pixels are found, so a positive count needs a scene that has some.
  // The same pixel may come twice.
  for (cv::RNG random(2); std::ssize(pairs) < count;) {
    const int x = random.uniform(0, size.width), y = random.uniform(0, size.height);
    if (isClear(x, y, kClearMargin)) pairs.push_back({float(x), float(y), float(x - disparityAt(x, y)), float(y)});
  }
  return pairs;
}

DiamondRegion::DiamondRegion(Size size) : rows(size.height), columns(size.width) {
  // Grows a span to take in one more position. Positions must come in ascending order, as both
  // loops below supply them, since the start is set once and the end just follows.
  const auto include = [](PixelSpan& span, int position) {
    span = PixelSpan_Make(span.empty() ? position : span.first, position + 1);
  };
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // The limit just below 1 drops the outermost tips: at size 100 by 100, row 0 stays empty and
      // row 50 spans columns 1 to 99.
      if (std::abs(2.0 * x / size.width - 1) + std::abs(2.0 * y / size.height - 1) >= 0.99) continue;
      include(rows[y], x);
      include(columns[x], y);
    }
  }
}

void DiamondRegion::restrict(StereoStageInput& input) const {
  input.rowRangeMode = 1;
  input.rowRanges = rows;
  input.colRanges = columns;
}

}  // namespace zeph::test
