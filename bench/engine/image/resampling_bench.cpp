// Scaling, rotation and colour conversion of a 12-megapixel frame, each beside its nearest OpenCV counterpart. The
// argument is the number of threads on either side.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "base/resize/plane_resize.h"
#include "engine/image/color_convert.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/plane_rotate.h"
#include "engine/image/resize.h"
#include "support/images.h"

namespace zeph::test {
namespace {

const cv::Size kFull{4000, 3000}, kHalf{2000, 1500}, kQuarter{1000, 750}, kWorking{1280, 960};

using Ours = std::function<void(TaskPool*, const cv::Mat&, cv::Mat&)>;
using Theirs = std::function<void(const cv::Mat&, cv::Mat&)>;

struct Shape {
  cv::Size size;
  int type;
};

// Registers two benchmarks, `/ours` and `/opencv`, that run through the same harness with the same
// shapes and thread counts, so that only the operation differs.
void Compare(const std::string& name, Shape from, Shape to, const Ours& ours, const Theirs& theirs) {
  const auto add = [&](const std::string& side, const Ours& operation) {
    // Captures by copy, because the library calls it long after Compare() has returned. The
    // enclosing `add` may capture by reference, as it is only called in here.
    const auto run = [=](benchmark::State& state) {
      const int threads = static_cast<int>(state.range(0));
      // For one thread the pool stays empty and the operation receives a null pointer.
      const auto pool = threads > 1 ? TaskPool_CreateOwned(threads) : Owned<TaskPool>();
      cv::setNumThreads(threads);
      // The target gets its final size and type before the timing. Our operations write into it
      // through views and cannot resize it, and OpenCV finds it fitting and keeps the buffer.
      cv::Mat src(from.size, from.type), dst = cv::Mat::zeros(to.size, to.type);
      cv::randu(src, 0, 256);
      for (auto _ : state) operation(pool.get(), src, dst);
    };
    benchmark::RegisterBenchmark((name + side).c_str(), run)
        ->Arg(1)
        ->Arg(4)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  };
  add("/ours", ours);
  // OpenCV takes no pool; its thread count comes from the setNumThreads call above.
  add("/opencv", [=](TaskPool*, const cv::Mat& src, cv::Mat& dst) { theirs(src, dst); });
}

// The pixel type is deduced from the function, and the Mats are viewed as that type. The shapes
// given to Compare() must therefore agree with it, such as CV_8UC2 for a function on chroma pairs.
template <typename T>
Ours Bind(void (*scale)(TaskPool*, ConstView<T>, View<T>)) {
  return [=](TaskPool* pool, const cv::Mat& src, cv::Mat& dst) { scale(pool, AsView<T>(src), AsView<T>(dst)); };
}

/// For operations with a memory manager or an angle before their planes.
template <typename T, typename Extra>
Ours Bind(Result (*operation)(TaskPool*, Extra, ConstView<T>, View<T>), std::type_identity_t<Extra> extra) {
  // The type_identity_t keeps `extra` out of the deduction, so its type comes from the function
  // alone and a plain nullptr or 90 converts to it.
  return
      [=](TaskPool* pool, const cv::Mat& src, cv::Mat& dst) { operation(pool, extra, AsView<T>(src), AsView<T>(dst)); };
}

// Fits only Mats of a full frame, since the size is fixed. For NV21 the second plane starts after
// 3000 rows of 4000 bytes, at byte 12,000,000; for BGR24 that pointer is just the end of the
// picture.
PlaneImage Describe(PixelFormat format, const cv::Mat& mat) {
  const auto pitch = static_cast<int32_t>(mat.step);
  return {format, kFull.width, kFull.height, {mat.data, mat.data + pitch * kFull.height}, {pitch, pitch}};
}

Ours Bind(Result (*convert)(TaskPool*, const PlaneImage&, const PlaneImage&), PixelFormat from, PixelFormat to) {
  return
      [=](TaskPool* pool, const cv::Mat& src, cv::Mat& dst) { convert(pool, Describe(from, src), Describe(to, dst)); };
}

// Passes no pool on, so the thread argument changes only OpenCV's side of this pair. The work
// buffer is allocated in every call and so counts in the time.
void TruncatingBilinear(TaskPool*, const cv::Mat& src, cv::Mat& dst) {
  std::vector<uint16_t> work(ImgResize_PlaneWorkSize(dst.cols));
  ImgResize_PlaneBilinear(work, AsView(src), AsView(dst));
}

const bool kRegistered = [] {
  // These three turn an OpenCV flag into an operation; the resize takes its scale from the size of
  // the prepared target.
  const auto resize = [](int how) {
    return [=](const cv::Mat& src, cv::Mat& dst) { cv::resize(src, dst, dst.size(), 0, 0, how); };
  };
  const auto rotate = [](int how) { return [=](const cv::Mat& src, cv::Mat& dst) { cv::rotate(src, dst, how); }; };
  const auto convert = [](int how) { return [=](const cv::Mat& src, cv::Mat& dst) { cv::cvtColor(src, dst, how); }; };
  const Theirs area = resize(cv::INTER_AREA), linear = resize(cv::INTER_LINEAR);
  // An NV21 frame as one gray Mat: 3000 rows of luma and 1500 of interleaved chroma make 4500.
  const Shape luma{kFull, CV_8U}, chroma{kHalf, CV_8UC2}, bgr{kFull, CV_8UC3}, yuv420{{4000, 4500}, CV_8U};

  Compare("Downscale2xU8", luma, {kHalf, CV_8U}, Bind(ImgPlane_Downscale2xU8), area);
  Compare("Downscale4xU8", luma, {kQuarter, CV_8U}, Bind(ImgPlane_Downscale4xU8), area);
  Compare("Downscale2xUV", chroma, {kQuarter, CV_8UC2}, Bind(ImgPlane_Downscale2xUV), area);
  // A quarter of the 2000 x 1500 chroma on each side: 1000 x 750 halved is 500 x 375.
  Compare("Downscale4xUV", chroma, {kQuarter / 2, CV_8UC2}, Bind(ImgPlane_Downscale4xUV), linear);
  Compare("Upscale2xU8", {kHalf, CV_8U}, luma, Bind(ImgPlane_Upscale2xU8), linear);
  Compare("Upscale2xUV", {kQuarter, CV_8UC2}, chroma, Bind(ImgPlane_Upscale2xUV), linear);
  Compare("ShrinkU8", luma, {kWorking, CV_8U}, Bind(ImgPlane_ResizeU8, nullptr), area);
  Compare("ShrinkUV", chroma, {kWorking, CV_8UC2}, Bind(ImgPlane_ResizeUV, nullptr), area);
  Compare("EnlargeU8", {kWorking, CV_8U}, luma, Bind(ImgPlane_ResizeU8, nullptr), linear);
  Compare("EnlargeUV", {kWorking / 2, CV_8UC2}, chroma, Bind(ImgPlane_ResizeUV, nullptr), linear);
  Compare("PlaneBilinear", {kWorking, CV_8U}, luma, TruncatingBilinear, linear);
  // Sizes are width first, so the turned frame is 3000 wide and 4000 high.
  Compare("Rotate90U8", luma, {{3000, 4000}, CV_8U}, Bind(ImgPlane_RotateU8, 90), rotate(cv::ROTATE_90_CLOCKWISE));
  Compare("Rotate180U8", luma, luma, Bind(ImgPlane_RotateU8, 180), rotate(cv::ROTATE_180));
  Compare("NV21ToBGR24", yuv420, bgr, Bind(PlaneImage_NV21ToBGR24, PIXEL_NV21, PIXEL_BGR24),
          convert(cv::COLOR_YUV2BGR_NV21));
  // The counterpart writes I420, which keeps U and V in separate planes instead of interleaving
  // them. The byte count is the same, so both fill the 4500 rows.
  Compare("BGR24ToNV21", bgr, yuv420, Bind(PlaneImage_BGR24ToNV21, PIXEL_BGR24, PIXEL_NV21),
          convert(cv::COLOR_BGR2YUV_I420));
  return true;
}();

}  // namespace
}  // namespace zeph::test
