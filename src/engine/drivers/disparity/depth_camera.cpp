/*
 * Brings the depth camera's 16-bit images onto the grid on which the pair is matched. Preparation
 * decides whether they take part, remaps them through the main camera's rectification, reduces
 * them to bytes and turns them. Once the rectification has been refined, fitting warps those bytes
 * by the main homography and calibrates them, which may still switch them off. The matcher then
 * gets a description made of views, and the prior is finally warped back. The engine's pDepthMapIn
 * and pIRMapIn steer all these steps, so preparation has to come before fitting, and fitting
 * before the description.
 */
#include "engine/drivers/disparity/depth_camera.h"

#include <cmath>

#include "base/border.h"
#include "base/depth_sample.h"
#include "base/plane_image.h"
#include "base/rotate/rotate.h"
#include "calib/geometry/coordinate_maps.h"
#include "calib/resample/warp.h"
#include "detect/segment/detections.h"
#include "engine/drivers/disparity/depth_calibration.h"
#include "engine/drivers/disparity/orientation.h"
#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr float kMinMeasuredShare = 0.1f;

// Takes a non-empty depth image, because the share below divides by its pixel count.
void DispDriver_PrepareDepthCam(EngineContext& engine) {
  const ConstView<uint16_t> samples = engine.pDepthCamDepth;
  const int64_t total = int64_t{samples.width} * samples.height;
  // A sample of 0 counts as unmeasured. The count runs over width times height consecutive
  // elements, so the rows must follow each other without gaps.
  const int64_t measured = total - std::count(samples.data, samples.data + total, 0);
  engine.pDepthMapIn = static_cast<float>(measured) / static_cast<float>(total) >= kMinMeasuredShare &&
                       engine.i32DepthUsageState != 0 && engine.i32MatchMode == STEREO_MODE_DEPTH_CAMERA;
  // The infrared image depends on the depth image: it is used just when depth is, and when both
  // have the same size.
  engine.pIRMapIn = engine.pDepthMapIn && engine.pDepthCamIR.size() == samples.size();
}

/// The main camera's rectification maps, read at the resolution of a depth image and scaled to its pixels.
class DepthImageMaps {
 public:
  DepthImageMaps(const EngineContext& engine, Size size)
      : maps_(Rectify_MainMaps(engine)),
        size_(size),
        scaleX_(static_cast<float>(engine.pMainImg->i32Width) / static_cast<float>(size.width)),
        scaleY_(static_cast<float>(engine.pMainImg->i32Height) / static_cast<float>(size.height)) {}

  int mapColumn(int x) const { return Nearest(x, size_.width, maps_.x.width); }
  int mapRow(int y) const { return Nearest(y, size_.height, maps_.x.height); }
  // The maps hold positions in pixels of the main image. With a main image 4000 wide and a depth
  // image 200 wide, the scale is 20 and a map value of 3000 reads column 150.
  float sourceX(int column, int row) const { return maps_.x.at(column, row) / scaleX_; }
  float sourceY(int column, int row) const { return maps_.y.at(column, row) / scaleY_; }

  /// How far outside the image the maps point along their edges.
  int neededBorder() const {
    float border = 0;
    // A position of -3.2 needs a border of 4; one of 241.5 on a side of 240 needs 242 + 2 - 240 =
    // 4. Starting from 0 keeps the border from going negative when the maps stay inside.
    const auto include = [&](float position, int side) {
      border = std::max({border, -std::floor(position), std::ceil(position) + static_cast<float>(2 - side)});
    };
    // Just the outermost columns are scanned for x, and the outermost rows for y. Positions
    // further in that reach beyond this border are caught by the clamp in the remap.
    for (int y = 0; y < size_.height; ++y) {
      for (const int x : {0, size_.width - 1}) include(sourceX(mapColumn(x), mapRow(y)), size_.width);
    }
    for (int x = 0; x < size_.width; ++x) {
      for (const int y : {0, size_.height - 1}) include(sourceY(mapColumn(x), mapRow(y)), size_.height);
    }
    return SaturateCast<int>(border);
  }

 private:
  static int Nearest(int position, int side, int mapSide) {
    // Column 100 of 240 falls on 267 of a map 640 wide. The limit matters when the map is the
    // smaller one: column 239 of 240 would round to 120 in a map 120 wide, one past its end.
    return std::min(static_cast<int>(static_cast<float>(position) * mapSide / side + 0.5f), mapSide - 1);
  }

  ConstCoordinateMaps maps_;
  Size size_;
  float scaleX_, scaleY_;
};

/// By nearest samples, so that no distance is invented and one remap serves both halves of a sample.
Result DispDriver_RemapToRectified(const EngineContext& engine, ConstView<uint16_t> src, Plane<uint16_t>& dst) {
  const DepthImageMaps maps(engine, src.size());
  const int border = maps.neededBorder();
  // Tested before anything is allocated. For an image of 240 by 180 the limit is 120 pixels;
  // beyond that, too much of the result would be mirrored content.
  if (border > std::max(src.width, src.height) / 2) return PERR_BAD_STATE;
  const auto pixelAt = [border](float position, int side) {
    // The clamp bounds how far a position may lie outside, then mirroring without repeating the
    // edge pixel brings it back in: on a side of 240, index -3 reads 3 and index 241 reads 237.
    return Border_Reflect101(Clamp(SaturateCast<int>(position + 0.5f), -border, side - 1 + border), side);
  };
  RETURN_IF_FAILED(dst.allocate(src.size()));
  // Bands can run in parallel because each writes its own rows of `dst` and merely reads the maps
  // and `src`.
  return RunBands(engine.pPoolBands.get(), dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const int row = maps.mapRow(y);
      for (int x = 0; x < dst.width; ++x) {
        const int column = maps.mapColumn(x);
        dst.at(x, y) =
            src.at(pixelAt(maps.sourceX(column, row), src.width), pixelAt(maps.sourceY(column, row), src.height));
      }
    }
  });
}

/// Allocates `dst` and fills it with one byte of each sample, turned.
template <typename ByteOf>
Result DispDriver_RotateDepthImage(TaskPool* pool, ConstView<uint16_t> samples, ByteOf byteOf, int degree,
                                   Plane<uint8_t>& dst) {
  // Holds the bytes before the turn, in the size of the samples; `dst` has its sides swapped at 90
  // and 270 degrees, so it cannot serve for both steps.
  Plane<uint8_t> bytes;
  RETURN_IF_FAILED(bytes.allocate(samples.size()));
  RETURN_IF_FAILED(dst.allocate(Rotate_TurnedSize(samples.size(), degree)));
  Pointwise_Apply(pool, samples.size(), bytes, byteOf, samples);
  return DispDriver_RotatePlane(pool, bytes, dst, degree);
}

Result DispDriver_PrepareDepthMap(const EngineContext& engine, int degree, DepthCamImages& images) {
  TaskPool* pool = engine.pPoolBands.get();
  Plane<uint16_t> rectified;
  RETURN_IF_FAILED(DispDriver_RemapToRectified(engine, engine.pDepthCamDepth, rectified));
  const auto depthOf = [](uint16_t sample) { return DepthSample_DepthCode(sample); };
  const auto confidenceOf = [](uint16_t sample) { return DepthSample_ConfidenceCode(sample); };
  RETURN_IF_FAILED(DispDriver_RotateDepthImage(pool, rectified, depthOf, degree, images.depthCodes));
  return DispDriver_RotateDepthImage(pool, rectified, confidenceOf, degree, images.confidenceCodes);
}

Result DispDriver_PrepareIRMap(const EngineContext& engine, int degree, DepthCamImages& images) {
  Plane<uint16_t> rectified;
  RETURN_IF_FAILED(DispDriver_RemapToRectified(engine, engine.pDepthCamIR, rectified));
  // Levels above 255 become 255 instead of wrapping round to dark values.
  const auto saturate = [](uint16_t level) { return SaturateCast<uint8_t>(level); };
  return DispDriver_RotateDepthImage(engine.pPoolBands.get(), rectified, saturate, degree, images.ir);
}

/// A homography of the working grid, for an image of another size that shows the same view.
Mat3D DispDriver_ComposeHomography(Size working, Size image, const Mat3D& homography) {
  const auto scaling = [](Size from, Size to) {
    return Mat3D{
        static_cast<double>(to.width) / from.width, 0, 0, 0, static_cast<double>(to.height) / from.height, 0, 0, 0, 1};
  };
  // Read from right to left: an image pixel goes to the working grid, through the homography and
  // back to the image's scale. For an image half as wide as the working grid, a shift of 10
  // columns becomes one of 5.
  return Mat3_Multiply(Mat3_Multiply(scaling(working, image), homography), scaling(image, working));
}

// Warps `image` in place. The warp reads from a copy, since writing into its own source would
// overwrite pixels that are still to be read. The copy comes from `memory`, so the work memory has
// to exist by then.
Result AlignToMain(MemMgr* memory, Size working, const Mat3D& homography, View<uint8_t> image) {
  Plane<uint8_t> copy;
  RETURN_IF_FAILED(copy.allocate(image.size(), memory));
  View_Copy(image, copy.view());
  return Rectify_WarpGrayPadded(nullptr, memory, copy, image,
                                DispDriver_ComposeHomography(working, image.size(), homography), IMB_REFLECT_101);
}

}  // namespace

Result DispDriver_PrepareDepthImages(EngineContext& engine, int degree, DepthCamImages& images) {
  // Without samples or calibration there is nothing to rectify. The test for samples also keeps
  // the share of measured ones from being divided by zero.
  if (engine.pDepthCamDepth.empty() || !engine.pCaliData) return POK;
  DispDriver_PrepareDepthCam(engine);
  if (engine.pDepthMapIn) RETURN_IF_FAILED(DispDriver_PrepareDepthMap(engine, degree, images));
  if (engine.pIRMapIn) RETURN_IF_FAILED(DispDriver_PrepareIRMap(engine, degree, images));
  return POK;
}

Result DispDriver_FitDepthImages(EngineContext& engine, Size working, const RectRefineOutput& model,
                                 DepthCamImages& images) {
  if (!engine.pDepthMapIn) return POK;
  const auto align = [&](View<uint8_t> image) {
    return AlignToMain(engine.hWorkMemMgr, working, model.mainHomography, image);
  };
  // The codes are aligned before the calibration because it looks them up at the corners'
  // positions in the refined grid, and because the prior is derived from them and so needs no warp
  // of its own.
  RETURN_IF_FAILED(align(images.depthCodes));
  RETURN_IF_FAILED(align(images.confidenceCodes));
  RETURN_IF_FAILED(DispDriver_ReprojectionStats(engine, working, model, images));
  // The flag is read again here, since the calibration may just have cleared it; the infrared
  // image plays no part in the calibration itself.
  return engine.pIRMapIn ? align(images.ir) : Result{POK};
}

// The description is valid as long as the planes of `images` and the engine's data stay in place,
// so it should be made just before matching. `calibration` is null when the engine has no
// pRgbTofCali.
DepthCamInput DispDriver_DescribeDepthImages(const EngineContext& engine, int degree, const DepthCamImages& images) {
  return {.depthUsed = engine.pDepthMapIn,
          .irUsed = engine.pIRMapIn,
          .usageState = engine.i32DepthUsageState,
          .region = engine.ai32DepthCamParam,
          .degree = degree,
          .depthCodes = images.depthCodes,
          .confidenceCodes = images.confidenceCodes,
          .prior = images.prior,
          .ir = images.ir,
          .conversion = images.conversion,
          .faces = Detections_Of(engine).faces,
          .calibration = engine.pRgbTofCali ? &*engine.pRgbTofCali : nullptr,
          .frameSize = PlaneImage_Size(*engine.pMainImg)};
}

Result DispDriver_WarpPriorBack(TaskPool* pool, Size working, const Mat3D& homography, DepthCamImages& images) {
  // The prior is moved out so that its slot can be allocated anew as the target of the warp.
  // Nearest sampling keeps the 0 of pixels without depth from being blended into neighbouring
  // disparities. The caller passes the same main homography as for the alignment, not its inverse.
  const Plane<uint8_t> refined = std::move(images.prior);
  RETURN_IF_FAILED(images.prior.allocate(refined.size()));
  return Rectify_WarpGray(pool, refined, images.prior,
                          DispDriver_ComposeHomography(working, refined.size(), homography), WarpSampling::kNearest);
}

}  // namespace zeph
