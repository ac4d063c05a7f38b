/*
 * Paints the same flat cards as the main and the aux camera see them, and tells where a point of
 * the main frame appears in the aux frame. MainToAux serves both the painting and toAux, so the
 * pictures and the expected positions agree. Each card has one texture that both views warp. A
 * single seeded generator supplies the textures, then the noise of the main view, then that of the
 * aux view, so a change in this order changes the frames.
 */
#include "support/scene_renderer.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace zeph::test {
namespace {

constexpr double kDegree = CV_PI / 180;

cv::Matx33d Translation(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

cv::Point2d Apply(const cv::Matx33d& affine, cv::Point2d point) {
  const cv::Point3d mapped = affine * point;
  return {mapped.x, mapped.y};
}

/// From the main frame to the aux frame, for points of one disparity.
cv::Matx33d MainToAux(const StereoScene& scene, double disparity) {
  // The sine is negated because rows count downward: 90 degrees gives the direction (0, -1), which
  // is up.
  const double alongX = std::cos(scene.degree * kDegree), alongY = -std::sin(scene.degree * kDegree);
  const double c = scene.auxScale * std::cos(scene.auxRoll * kDegree);
  const double s = scene.auxScale * std::sin(scene.auxRoll * kDegree);
  const double centreX = scene.size.width / 2, centreY = scene.size.height / 2;
  // Applied from right to left: shift by the disparity, turn and scale about the centre, then
  // shift across the baseline. At degree 0 with no camera errors, disparity 10 takes x = 100 to
  // 90.
  return Translation(centreX - alongY * scene.auxRowShift, centreY + alongX * scene.auxRowShift) *
         cv::Matx33d(c, -s, 0, s, c, 0, 0, 0, 1) *
         Translation(-centreX - disparity * alongX, -centreY - disparity * alongY);
}

cv::Rect2d InPixels(const cv::Rect2d& area, Size size) {
  return {area.x * size.width, area.y * size.height, area.width * size.width, area.height * size.height};
}

cv::Mat MakeTexture(cv::Size size, cv::RNG& random) {
  cv::Mat sum(size, CV_32F, cv::Scalar(128)), octave, texture;
  for (const int cell : {3, 6, 12, 24, 48}) {
    // The division rounds down, so the extra cells make the enlarged octave cover the whole
    // texture before it is cropped.
    cv::Mat coarse(size.height / cell + 2, size.width / cell + 2, CV_32F);
    random.fill(coarse, cv::RNG::UNIFORM, -30, 30);
    cv::resize(coarse, octave, {}, cell, cell, cv::INTER_CUBIC);
    sum += octave(cv::Rect({}, size));
  }
  // Five octaves of up to 30 levels can leave the range of a byte, and the conversion saturates
  // them.
  sum.convertTo(texture, CV_8U);
  return texture;
}

cv::Mat CardMask(const cv::Rect2d& area, const cv::Matx33d& toView, cv::Size size) {
  std::vector<cv::Point> corners;
  // The corners go round the outline, as fillConvexPoly joins them in the given order.
  for (const cv::Point2d& corner : {area.tl(), {area.br().x, area.y}, area.br(), {area.x, area.br().y}}) {
    corners.push_back(Apply(toView, corner));
  }
  cv::Mat mask = cv::Mat::zeros(size, CV_8U);
  cv::fillConvexPoly(mask, corners, 255);
  return mask;
}

TestImage RenderView(const StereoScene& scene, const std::vector<cv::Mat>& textures, double texel, bool isAux,
                     cv::RNG& random) {
  TestImage frame(scene.format, scene.size.width, scene.size.height);
  const cv::Mat luma = AsCvMat(frame.plane(0)), chroma = AsCvMat(frame.plane(1).as<Pixel2>());
  cv::Mat painted, halfMask;
  for (size_t i = 0; i < scene.cards.size(); ++i) {
    const SceneCard& card = scene.cards[i];
    const cv::Matx33d toView = isAux ? MainToAux(scene, card.disparity) : cv::Matx33d::eye();
    // Texture coordinates are first scaled to frame pixels, since one texel may span several of
    // them.
    const cv::Matx33d textureToView = toView * cv::Matx33d::diag({texel, texel, 1});
    cv::warpAffine(textures[i], painted, textureToView.get_minor<2, 3>(0, 0), luma.size(), cv::INTER_LINEAR,
                   cv::BORDER_REFLECT_101);
    // The backdrop uses an empty mask, which OpenCV takes as no restriction. `halfMask` is also
    // still empty in that first round.
    const cv::Mat mask = i == 0 ? cv::Mat() : CardMask(InPixels(card.area, scene.size), toView, luma.size());
    if (i > 0) cv::resize(mask, halfMask, chroma.size(), 0, 0, cv::INTER_NEAREST);
    painted.copyTo(luma, mask);
    cv::Mat(chroma).setTo(scene.format == PIXEL_NV12 ? cv::Scalar(card.u, card.v) : cv::Scalar(card.v, card.u),
                          halfMask);
  }
  // Signed, so that noise can darken pixels as well; the sum saturates when it returns to bytes.
  cv::Mat noise(luma.size(), CV_16S);
  random.fill(noise, cv::RNG::NORMAL, 0, scene.noise);
  cv::addWeighted(luma, isAux ? scene.auxGain : 1, noise, 1, 0, painted, CV_8U);
  cv::Mat(cv::max(painted, 1)).copyTo(luma);
  return frame;
}

}  // namespace

double StereoScene::disparityAt(cv::Point2d main) const {
  // Searches from the nearest card backward. The backdrop is left out of the test and is the
  // result when no card matches, so `cards` must not be empty.
  const auto nearest = std::find_if(cards.rbegin(), cards.rend() - 1,
                                    [&](const SceneCard& card) { return InPixels(card.area, size).contains(main); });
  return nearest->disparity;
}

cv::Point2d StereoScene::toAux(cv::Point2d main) const { return Apply(MainToAux(*this, disparityAt(main)), main); }

cv::Mat StereoScene::disparityMap(Size grid) const {
  cv::Mat_<float> map(grid.height, grid.width);
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      // Samples at cell centres: cell 0 of a grid 100 wide over a frame 400 wide reads x = 2.
      map(y, x) = disparityAt({(x + 0.5) * size.width / grid.width, (y + 0.5) * size.height / grid.height});
    }
  }
  return map;
}

StereoScene CardScene(Size size, double degree) {
  const double step = 0.008 * std::max(size.width, size.height);
  return {size,
          degree,
          {{{0, 0, 1, 1}, step, 140, 118},
           {{0.08, 0.1, 0.22, 0.5}, 2 * step, 104, 112},
           {{0.72, 0.42, 0.2, 0.48}, 3 * step, 100, 140},
           {{0.37, 0.28, 0.26, 0.44}, 4 * step, 116, 164}}};
}

StereoFrames RenderStereoScene(const StereoScene& scene) {
  // Larger frames get enlarged texels: a longer side of 4000 gives texels of 4 pixels, and the
  // finest cells then span 12.
  const double texel = std::max(1.0, std::max(scene.size.width, scene.size.height) / 1000.0);
  cv::RNG random(scene.seed);
  std::vector<cv::Mat> textures(scene.cards.size());
  for (cv::Mat& texture : textures) {
    texture = MakeTexture({cvCeil(scene.size.width / texel), cvCeil(scene.size.height / texel)}, random);
  }
  return {RenderView(scene, textures, texel, false, random), RenderView(scene, textures, texel, true, random)};
}

}  // namespace zeph::test
