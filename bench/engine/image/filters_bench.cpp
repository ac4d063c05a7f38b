// The plane operations at 12 megapixels, on one thread, each beside its nearest counterpart in OpenCV.
#include <benchmark/benchmark.h>

#include <functional>
#include <opencv2/imgproc.hpp>

#include "engine/image/blend.h"
#include "engine/image/edges.h"
#include "engine/image/filters/domain_transform.h"
#include "engine/image/filters/guided_filter.h"
#include "engine/image/filters/median.h"
#include "engine/image/filters/two_tap.h"
#include "engine/image/mask_ops.h"
#include "engine/image/mat_views.h"
#include "engine/image/morphology.h"
#include "engine/image/plane_ops.h"
#include "engine/image/sharpen.h"
#include "engine/image/smoothing.h"
#include "support/images.h"

namespace zeph::test {
namespace {

const cv::Size kFullSize(4000, 3000);

/// Noise with features about `grain` pixels across.
cv::Mat Texture(int type, int grain) {
  // Draws the noise small and enlarges it: grain 10 starts from 400 x 300 random pixels, grain 500
  // from only 8 x 6, which gives large smooth blobs.
  cv::Mat noise(kFullSize / grain, type);
  cv::randu(noise, 0, 256);
  cv::resize(noise, noise, kFullSize);
  return noise;
}

// The views point into the Mats, so the Mats must be declared, and thus built, first. An operation
// that writes `out` through OpenCV must keep it 8-bit, one channel and full size: for another size
// or type OpenCV allocates a new buffer, and `dst` would still point to the old one.
struct Scene {
  cv::Mat a = Texture(CV_8UC1, 10), b = Texture(CV_8UC1, 10), mask = Texture(CV_8UC1, 500) > 128, out = a.clone();
  cv::Mat colour = Texture(CV_8UC3, 10), colourOut = colour.clone(), chroma = Texture(CV_8UC2, 10) / 8;
  // The comparison that made `mask` leaves only 0 and 255, so `weight` is a hard mask with no
  // values between.
  View<uint8_t> src = AsView(a), other = AsView(b), weight = AsView(mask), dst = AsView(out);
};

using Operation = std::function<void(Scene&)>;

// The scene is built once, on the first benchmark that runs, and shared by all. A case that reads
// `out` therefore starts from what the previous operation left there.
void Time(benchmark::State& state, const Operation& operation) {
  static Scene scene;
  // Matches the null pool that our operations are given.
  cv::setNumThreads(1);
  for (auto _ : state) operation(scene);
}

// The plane images only describe the scene's buffers, so the timing holds no copying. The mask is
// filtered under the guidance of the colour picture.
void Guided(Scene& s) {
  PlaneImage guide{}, src{}, dst{};
  PlaneImage_InitBGR24(guide, AsView<Pixel3>(s.colour));
  PlaneImage_InitGray(src, s.weight);
  PlaneImage_InitGray(dst, s.dst);
  GuidedFilter_Run(nullptr, nullptr, guide, src, dst, {7, 6.5025f, GUIDED_FILTER_FAST, 2});
}

void DomainTransform(Scene& s) {
  ImageMat guide, data;
  // Takes the top left 1000 x 750 of a full-size plane without copying: the row step stays at
  // 4000, the width of the whole plane.
  ImageMat_InitWithData(guide, s.b.data, 1000, 750, kFullSize.width, IMT_U8C1);
  ImageMat_InitWithData(data, s.out.data, 1000, 750, kFullSize.width, IMT_U8C1);
  DomainTransform_FilterJoint(nullptr, guide, data, 1, nullptr, 12, 6);
}

// The crop of the source makes this a 1000 x 750 case; the other planes are passed whole.
void JointMedian(Scene& s) {
  Median_JointWeighted(nullptr, nullptr, s.src.crop({0, 0, 1000, 750}), s.other, AsView<Pixel2>(s.chroma), s.weight,
                       s.dst, {19, 0, 24, 16, 8});
}

// Filters the whole picture and then copies only where the mask is set, so its cost does not fall
// with the masked area. The kernel of 7 matches the radius of 3 given to ours: 2 * 3 + 1.
void OpenCvMaskedMedian(Scene& s) {
  cv::Mat median;
  cv::medianBlur(s.a, median, 7);
  median.copyTo(s.out, s.mask);
}

// An empty `openCv` means that there is no counterpart, and none is registered.
struct Case {
  std::string name;
  Operation ours;
  Operation openCv = nullptr;
};

const Case kCases[] = {
    {"Threshold", [](Scene& s) { ImageMat_ThresholdAbove(nullptr, s.src, s.dst, 48); },
     [](Scene& s) { cv::threshold(s.a, s.out, 48, 255, cv::THRESH_BINARY); }},
    {"MaxInPlace", [](Scene& s) { ImageMat_MaxInPlace(nullptr, s.dst, s.src); },
     [](Scene& s) { cv::max(s.out, s.a, s.out); }},
    {"BlendByMask", [](Scene& s) { ImageMat_BlendByMask(nullptr, s.src, s.dst, s.dst, s.weight); },
     [](Scene& s) { cv::addWeighted(s.a, 0.3, s.out, 0.7, 0, s.out); }},
    {"BlendChroma",
     [](Scene& s) {
       // Reads the gray planes as byte pairs, the layout of interleaved chroma. The band ends at
       // row 1500, half of 3000, as the chroma of a 12-megapixel frame does.
       ImageMat_BlendUVByWeightBand(s.src.as<Pixel2>(), s.dst.as<Pixel2>(), s.dst.as<Pixel2>(), s.weight, {0, 1500});
     }},
    {"Hsv", [](Scene& s) { ImgPlane_BGRToHSV(nullptr, AsView<Pixel3>(s.colour), AsView<Pixel3>(s.colourOut)); },
     [](Scene& s) { cv::cvtColor(s.colour, s.colourOut, cv::COLOR_BGR2HSV); }},
    {"Dilate3", [](Scene& s) { ImgPlane_Dilate3x3(nullptr, s.src, s.dst); },
     [](Scene& s) { cv::dilate(s.a, s.out, {}); }},
    {"DilateEllipse9", [](Scene& s) { ImageMat_DilateEllipse9(nullptr, s.src, s.dst); },
     [](Scene& s) {
       cv::dilate(s.a, s.out, cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9}));
     }},
    {"BoxMean5", [](Scene& s) { ImgPlane_BoxMeanU8(nullptr, s.src, s.dst, 2); },
     [](Scene& s) {
       // OpenCV takes the kernel's width where ours takes a radius: 2 * 2 + 1 = 5 here, 2 * 10 + 1
       // = 21 in the next case.
       cv::blur(s.a, s.out, {5, 5});
     }},
    {"BoxMean21", [](Scene& s) { ImgPlane_BoxMeanU8(nullptr, s.src, s.dst, 10); },
     [](Scene& s) {
       cv::blur(s.a, s.out, {21, 21});
     }},
    {"Gaussian5", [](Scene& s) { ImgPlane_GaussianBlur5x5U8(nullptr, s.src, s.dst); },
     [](Scene& s) {
       // With a sigma of 0 OpenCV derives it from the kernel size.
       cv::GaussianBlur(s.a, s.out, {5, 5}, 0);
     }},
    {"Gaussian7", [](Scene& s) { ImgPlane_GaussianBlur7U8(nullptr, s.src, s.dst); },
     [](Scene& s) {
       cv::GaussianBlur(s.a, s.out, {7, 7}, 0);
     }},
    {"Sharpen", [](Scene& s) { ImgPlane_SharpenDetailU8(nullptr, s.src, s.dst, 60, 3, 5); }},
    {"SobelY", [](Scene& s) { ImgPlane_SobelYThreshold(nullptr, s.src, s.dst, 8, 48); },
     [](Scene& s) { cv::Sobel(s.a, s.out, CV_8U, 0, 1); }},
    {"Canny", [](Scene& s) { ImageMat_Canny(nullptr, nullptr, 1, s.src, s.dst, false, 10, 30); },
     [](Scene& s) { cv::Canny(s.a, s.out, 10, 30); }},
    {"Median3", [](Scene& s) { Median_FilterU8(nullptr, s.src, s.dst, 3); },
     [](Scene& s) { cv::medianBlur(s.a, s.out, 3); }},
    {"Median5", [](Scene& s) { Median_FilterU8(nullptr, s.src, s.dst, 5); },
     [](Scene& s) { cv::medianBlur(s.a, s.out, 5); }},
    {"MaskedMedian7", [](Scene& s) { Median_FilterMasked(nullptr, s.src, s.dst, s.weight, 3); }, OpenCvMaskedMedian},
    {"HalfMaskMedian5", [](Scene& s) { Median_FilterByHalfMask(nullptr, s.src, s.dst, s.weight, 2); }},
    {"CrossMedian", [](Scene& s) { Median_FilterCross5(nullptr, s.src, s.dst); }},
    {"TwoTapDual",
     [](Scene& s) {
       // Doubles a 2000 x 1500 corner to the full 4000 x 3000, so the row range runs to 2 * 1500 =
       // 3000.
       TwoTapFilter_Q9Dual(s.src.crop({0, 0, 2000, 1500}), s.dst, 128, {0, 3000});
     },
     [](Scene& s) {
       cv::resize(s.a({0, 0, 2000, 1500}), s.out, kFullSize);
     }},
    {"GuidedFast", Guided},
    {"DomainTransform1000x750", DomainTransform},
    {"JointMedian1000x750", JointMedian}};

// The initialiser runs before main(), so the benchmarks are registered by the time the library
// looks for them. It reads kCases, which must stay defined above it: within a file, such objects
// are initialised in order of definition.
[[maybe_unused]] const bool kRegistered = [] {
  for (const auto& [name, ours, openCv] : kCases) {
    benchmark::RegisterBenchmark(("Filter/" + name).c_str(), Time, ours)->Unit(benchmark::kMillisecond);
    if (openCv)
      benchmark::RegisterBenchmark(("Filter/" + name + "/OpenCV").c_str(), Time, openCv)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace zeph::test
