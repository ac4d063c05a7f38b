// Frames for the low-light enhancer, and measures of what became of them.
#pragma once

#include "lowlight/common/images.h"
#include "support/images.h"

namespace zeph::test {

inline constexpr uint32_t kFrameFormats[] = {PIXEL_NV21,  PIXEL_NV12,      PIXEL_I420, PIXEL_I422H,
                                             PIXEL_SP422, PIXEL_SP422_ALT, PIXEL_YUYV, PIXEL_YUYV_ALT};

/// The byte of a packed pixel that holds its luma; the other one holds chroma.
inline int PackedLumaByte(const PlaneImage& image) { return image.u32Format == PIXEL_YUYV ? 0 : 1; }

/// A copy of the luma, or of all chroma samples.
inline cv::Mat SamplesOf(const PlaneImage& image, bool luma) {
  cv::Mat samples;
  if (LowLight_IsPackedFormat(image.u32Format)) {
    cv::extractChannel(AsCvMat(PlaneImage_Plane(image, 0).as<Pixel2>()), samples, PackedLumaByte(image) ^ !luma);
    return samples;
  }
  samples = AsCvMat(PlaneImage_Plane(image, luma ? 0 : 1)).clone();
  if (!luma && !PlaneImage_Plane(image, 2).empty()) samples.push_back(AsCvMat(PlaneImage_Plane(image, 2)));
  return samples;
}

inline cv::Mat LumaOf(const PlaneImage& image) { return SamplesOf(image, true); }
inline cv::Mat ChromaOf(const PlaneImage& image) { return SamplesOf(image, false); }

inline TestImage GreyFrame(uint32_t format, const cv::Mat& luma, int padding = 6) {
  TestImage image(format, luma.cols, luma.rows, padding);
  for (int plane = 0; plane < 3; ++plane) View_Fill(image.plane(plane), 128);
  if (LowLight_IsPackedFormat(format)) {
    cv::insertChannel(luma, AsCvMat(image.plane(0).as<Pixel2>()), PackedLumaByte(image));
  } else {
    luma.copyTo(AsCvMat(image.plane(0)));
  }
  return image;
}

/// `dark` in the left half and `bright` in the right, plus Gaussian noise.
inline cv::Mat NoisyStep(Size size, int dark, int bright, double noise, unsigned seed = 1) {
  cv::Mat levels(size.height, size.width, CV_32F);
  cv::RNG(seed).fill(levels, cv::RNG::NORMAL, dark, noise);
  levels.colRange(size.width / 2, size.width) += bright - dark;
  levels.convertTo(levels, CV_8U);
  return levels;
}

inline double DeviationOf(const cv::Mat& samples) {
  cv::Scalar mean, deviation;
  cv::meanStdDev(samples, mean, deviation);
  return deviation[0];
}

}  // namespace zeph::test
