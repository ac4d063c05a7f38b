/*
 * Paints a stereo pair in code, and turns one picture into a burst of darkened, shifted and noisy
 * exposures. DrawScene keeps street and vase as separate layers, resamples each by its own
 * disparity for the right view, and only then lays the vase over the street in both views. One
 * random generator with a fixed seed passes by reference through the drawing steps, so each run
 * gives the same pictures, and adding or reordering a draw changes everything drawn later.
 */
#include "scene.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

const cv::Size kSize(1600, 1200);
constexpr int kHorizon = 620;
constexpr float kFarDisparity = 6, kVaseDisparity = 52;  // pixels

/// Blotches of several sizes, which give the matcher something to hold on to.
void AddGrain(cv::Mat& picture, cv::RNG& random, double strength) {
  for (const int blotch : {3, 7, 19}) {
    // One random value per blotch: for 7, a grid of 228 x 171 is enlarged to 1600 x 1200. The same
    // grain goes to all three channels, so it changes brightness only, and the sum saturates at 0
    // and 255.
    cv::Mat grain(picture.size() / blotch, CV_32F);
    random.fill(grain, cv::RNG::NORMAL, 0, strength);
    cv::resize(grain, grain, picture.size(), 0, 0, cv::INTER_CUBIC);
    cv::cvtColor(grain, grain, cv::COLOR_GRAY2BGR);
    cv::add(picture, grain, picture, cv::noArray(), CV_8U);
  }
}

void DrawHouses(cv::Mat& street, cv::RNG& random) {
  for (int left = 0; left < kSize.width;) {
    const int width = random.uniform(130, 240), top = random.uniform(90, 300);
    const cv::Scalar wall(random.uniform(45, 80), random.uniform(40, 65), random.uniform(45, 95));
    cv::rectangle(street, cv::Rect(left, top, width, kHorizon - top), wall, cv::FILLED);
    for (int y = top + 25; y < kHorizon - 50; y += 62) {
      for (int x = left + 18; x < left + width - 35; x += 46) {
        const bool lit = random.uniform(0, 3) == 0;
        cv::rectangle(street, cv::Rect(x, y, 22, 34), lit ? cv::Scalar(70, 130, 165) : wall * 0.55, cv::FILLED);
      }
    }
    left += width;
  }
}

void DrawPaving(cv::Mat& street) {
  for (int y = kHorizon; y < kSize.height; ++y) {
    // Falls from about 30.8 at the horizon to 5.6 at the bottom row, so a tile, 1100 / distance
    // wide, grows from about 36 to 195 pixels.
    const double distance = 4000.0 / (y - kHorizon + 130);
    for (int x = 0; x < kSize.width; ++x) {
      // Flooring matters left of the centre, where the offset is negative: truncation would merge
      // the two middle columns into one of double width.
      const int tile = cvFloor(distance) + cvFloor((x - kSize.width / 2) * distance / 1100);
      street.at<cv::Vec3b>(y, x) = tile % 2 ? cv::Vec3b(70, 78, 96) : cv::Vec3b(98, 112, 132);
    }
  }
}

void DrawLights(cv::Mat& street) {
  const cv::Scalar colours[] = {{235, 255, 255}, {255, 255, 250}, {215, 255, 255}};
  for (int string = 0; string < 2; ++string) {
    for (int bulb = 0, x = 45 + 50 * string; x < kSize.width; ++bulb, x += 105) {
      const int y = 110 + 230 * string + cvRound(110 * std::abs(std::sin(x / 260.0 + string)));
      cv::circle(street, {x, y}, 8, colours[bulb % 3], cv::FILLED, cv::LINE_AA);
    }
  }
}

cv::Mat DrawStreet(cv::RNG& random) {
  cv::Mat street(kSize, CV_8UC3, cv::Scalar(96, 56, 38));
  DrawHouses(street, random);
  DrawPaving(street);
  AddGrain(street, random, 4);
  // Drawn after the grain, so the bulbs keep their clean, bright colours.
  DrawLights(street);
  return street;
}

/// Draws the vase's glaze over the whole frame, and its outline into `mask`.
cv::Mat DrawVase(cv::RNG& random, cv::Mat& mask) {
  cv::Mat glaze(kSize, CV_8UC3, cv::Scalar(40, 80, 170));
  mask = cv::Mat::zeros(kSize, CV_8U);
  for (int y = 400; y < 1130; ++y) {
    // The radius runs between 95, at the neck near row 522, and 245, at the belly near row 880.
    const double along = (y - 400) / 730.0, radius = 170 - 75 * std::sin(along * 6.4 + 0.5);
    // These bounds keep (x - 800) / radius within -1 to 1, where asin is defined.
    for (int x = cvCeil(800 - radius); x < 800 + radius; ++x) {
      const double around = std::asin((x - 800) / radius), light = 0.55 + 0.45 * std::cos(around + 0.4);
      const bool ornament = std::sin(y / 11.0 + 1.6 * std::sin(around * 9)) > 0.55;
      glaze.at<cv::Vec3b>(y, x) = (ornament ? cv::Vec3d(170, 210, 225) : cv::Vec3d(45, 90, 205)) * light;
      mask.at<uint8_t>(y, x) = 255;
    }
  }
  AddGrain(glaze, random, 4);
  return glaze;
}

/// What the right camera sees of a layer whose disparity depends on the row.
template <typename DisparityOfRow>
cv::Mat SeenFromRight(const cv::Mat& layer, DisparityOfRow disparity) {
  cv::Mat_<cv::Vec2f> positions(kSize);
  // remap asks where each output pixel comes from: column x shows column x + disparity of the
  // layer, so with 52 the vase's centre moves from 800 to 748. forEach may run in parallel, so the
  // disparity function must not change shared state.
  positions.forEach([&](cv::Vec2f& position, const int* at) { position = cv::Vec2f(at[1] + disparity(at[0]), at[0]); });
  cv::Mat seen;
  cv::remap(layer, seen, positions, {}, cv::INTER_LINEAR, cv::BORDER_REFLECT);
  return seen;
}

cv::Mat WithNoise(const cv::Mat& picture, cv::RNG& random, double sigma) {
  // Signed, so that noise can darken as well as brighten.
  cv::Mat noise(picture.size(), CV_16SC3), noisy;
  random.fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::add(picture, noise, noisy, cv::noArray(), CV_8U);
  return noisy;
}

}  // namespace

Scene DrawScene() {
  cv::RNG random(7);
  cv::Mat outline;
  cv::Mat left = DrawStreet(random);
  const cv::Mat vase = DrawVase(random, outline);

  const auto ofVase = [](int) { return kVaseDisparity; };
  const auto ofStreet = [](int y) {
    // Stays at 6 down to the horizon, then rises evenly to 52 at row 1130, just below the vase's
    // last row, so the vase stands on the paving at its own depth.
    return kFarDisparity + std::max(y - kHorizon, 0) * (kVaseDisparity - kFarDisparity) / 510;
  };
  // Must precede the copy of the vase into left; otherwise the vase would also be shifted with the
  // street.
  cv::Mat right = SeenFromRight(left, ofStreet);
  SeenFromRight(vase, ofVase).copyTo(right, SeenFromRight(outline, ofVase));
  vase.copyTo(left, outline);
  return {WithNoise(left, random, 2), WithNoise(right, random, 2), {800, 850}, {300, 450}};
}

std::vector<cv::Mat> ShootBurst(const cv::Mat& picture, int count) {
  cv::RNG random(8);
  std::vector<cv::Mat> burst;
  for (int index = 0; index < count; ++index) {
    // The first exposure stays unshifted, as the reference. The upper bound is exclusive, so the
    // others move by whole pixels from -6 to 6, which nearest-neighbour sampling copies without
    // blurring.
    const cv::Matx23d shake(1, 0, index ? random.uniform(-6, 7) : 0, 0, 1, index ? random.uniform(-6, 7) : 0);
    cv::Mat exposure;
    cv::warpAffine(picture * 0.5, exposure, shake, picture.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    burst.push_back(WithNoise(exposure, random, 10));
  }
  return burst;
}
