/*
 * Corrects weak stereo matches where the depth camera measured nothing. Near matches in bright
 * parts of large holes are marked invalid or weakened, and saturated pixels on a face or body are
 * moved to the far end of the disparity range. Both entry points lead to CorrectWithin, which
 * prepares the masks and the index range and then runs the two passes in turn on the same checked
 * map. The region variant needs a region that is already turned to match the depth map.
 */
#include "engine/image/morphology.h"
#include "engine/image/percentile_range.h"
#include "engine/image/region_growth.h"
#include "engine/image/resize.h"
#include "stereo/depth_camera/corrections.h"

namespace zeph {
namespace {

constexpr int kHoleGridStep = 4;          // pixels
constexpr double kLargeHoleShare = 0.03;  // of the image
constexpr int kDarkLuma = 60;             // up to which a surface may just have swallowed the camera's light
constexpr int kDimLuma = 100;

// What both passes share. The luma has the main image's size, while the area and the job's maps
// are in working pixels. The index range is taken before either pass, so the first cannot shift
// the limits of the second.
struct NearHoles {
  const DepthCorrection& job;
  ConstView<uint8_t> luma;
  Rect area;  ///< of the working maps
  PercentileRange indexRange;

  /// Calls visit(working, main) for each weak match in the area that lies well inside a hole.
  template <typename Visit>
  void forEachUnmeasured(const Visit& visit) const {
    // The bands may run at the same time, so visit should write to its own working pixel alone.
    // Rows are counted from the top of the area.
    RunBands(job.pool, Rect_Height(area), [&](RowRange rows) {
      for (int row = area.top + rows.begin; row < area.top + rows.end; ++row) {
        for (int column = area.left; column < area.right; ++column) {
          const int x = job.indexMaps.colsToFull[column], y = job.indexMaps.rowsToFull[row];
          // Depth and edges are read at the main pixel, disparity and texture at the working one.
          // The edge mask is wider than the step itself, which keeps the rim of a hole out.
          if (job.state.depthCodes.at(x, y) == 0 && job.state.edges.at(x, y) == 0 &&
              job.isValid(job.maps.checked.at(column, row)) &&
              job.maps.texture.at(column, row) <= kCorrectableTexture) {
            visit(Point{column, row}, Point{x, y});
          }
        }
      }
    });
  }
};

/// Sets the large holes in a cleared mask.
Result Stereo_LargeDepthHoleMask(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> depthCodes, View<uint8_t> mask) {
  // Applied to the measured cells first, which shrinks the holes and closes narrow ones, then to
  // the large holes that remain, to give back about what they lost.
  constexpr MorphPass kWiden = MorphPass::Dilate(kElementEllipse9, 2);
  // Leftover columns and rows are dropped, so the samples at multiples of 4 stay inside: 642
  // columns make 160 cells, the last read at 636.
  const Size size{depthCodes.width / kHoleGridStep, depthCodes.height / kHoleGridStep};
  // An image under 4 pixels on a side has no grid, and the mask stays as the caller cleared it.
  if (size.width == 0 || size.height == 0) return POK;
  Plane<uint8_t> measured, large;
  RETURN_IF_FAILED(measured.allocate(size, memory));
  RETURN_IF_FAILED(large.allocateZeroed(size, memory));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) measured.at(x, y) = depthCodes.at(kHoleGridStep * x, kHoleGridStep * y);
  }
  RETURN_IF_FAILED(ImgPlane_Morph(pool, measured, {kWiden}));

  const auto isHole = [&](Point pixel) { return measured.at(pixel.x, pixel.y) == 0; };
  const auto keepIfLarge = [&](std::span<const RegionPixel> hole) {
    // At 640x480 the grid has 160x120 = 19200 cells, so a hole needs more than 576 of them after
    // shrinking.
    if (hole.size() > kLargeHoleShare * size.height * size.width) Region_Fill(hole, large.view(), 255);
  };
  RETURN_IF_FAILED(Region_ForEach(
      size, memory, isHole, [&](Point, Point to) { return isHole(to); }, keepIfLarge));
  RETURN_IF_FAILED(ImgPlane_Morph(pool, large, {kWiden}));
  return ImgPlane_ResizeNearestU8(pool, memory, large, mask);
}

/// The face with a quarter of its size to either side and its whole size toward the body. The last row and column of a
/// face box count as part of it.
Rect FaceWithBody(const Rect& face, int32_t orientation, Size image) {
  const int64_t width = int64_t{face.right} - face.left, height = int64_t{face.bottom} - face.top;
  const auto quarter = [](int64_t side) { return static_cast<int64_t>(side * 0.25 + 0.5); };
  const auto grown = [&](int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // The added 1 turns the inclusive right and bottom into exclusive limits. Sums are made in 64
    // bits and saturated before clipping, so extreme boxes do not wrap around.
    return Rect_Clip({SaturateCast<int>(face.left - left), SaturateCast<int>(face.top - top),
                      SaturateCast<int>(face.right + right + 1), SaturateCast<int>(face.bottom + bottom + 1)},
                     image);
  };
  // The orientation picks the side that gets the whole extra size: 1 below, 2 right, 3 left, 4
  // above; other values leave the box as it is. A face from (100, 50) to (140, 90) with
  // orientation 1 becomes left 90, top 50, right 151 and bottom 131, before clipping.
  switch (orientation) {
    case 1:
      return grown(quarter(width), 0, quarter(width), height);
    case 2:
      return grown(0, quarter(height), width, quarter(height));
    case 3:
      return grown(width, quarter(height), 0, quarter(height));
    case 4:
      return grown(quarter(width), height, quarter(width), 0);
    default:
      return grown(0, 0, 0, 0);
  }
}

void Stereo_PaintFaceBodyMask(const FaceBoxList& faces, View<uint8_t> mask) {
  for (int i = 0; i < faces.count; ++i)
    View_Fill(mask.crop(FaceWithBody(faces.rects[i], faces.values[i], mask.size())), 255);
}

void Stereo_SuppressHoleHighlights(const NearHoles& holes, ConstView<uint8_t> largeHoles) {
  const DepthCorrection& job = holes.job;
  holes.forEachUnmeasured([&](Point working, Point main) {
    int16_t& disparity = job.maps.checked.at(working.x, working.y);
    // Only matches at or beyond the near end of the index range are doubted.
    if (largeHoles.at(main.x, main.y) == 0 || job.indexOf(disparity) < holes.indexRange.high) return;
    const int luma = holes.luma.at(main.x, main.y);
    // A surface this bright should have returned the camera's light, so a near match is
    // implausible. From 61 to 100 the disparity stays and its uniqueness is halved; up to 60
    // nothing changes.
    if (luma > kDimLuma) {
      disparity = Disparity_Marker(job.minDisparity, DisparityMarker::kHoleHighlight);
    } else if (luma > kDarkLuma) {
      job.maps.uniqueness.at(working.x, working.y) /= 2;
    }
  });
}

void Stereo_PushBackSaturatedFaces(const NearHoles& holes, ConstView<uint8_t> faces) {
  const DepthCorrection& job = holes.job;
  const PercentileRange range = holes.indexRange;
  holes.forEachUnmeasured([&](Point working, Point main) {
    int16_t& disparity = job.maps.checked.at(working.x, working.y);
    // Compares with the middle of the range without dividing: for 10 to 40, an index of 25 or more
    // is near.
    const bool isNear = 2 * job.indexOf(disparity) >= range.low + range.high;
    if (isNear && holes.luma.at(main.x, main.y) == 255 && faces.at(main.x, main.y) != 0) {
      disparity = Disparity_ToQ4(job.minDisparity + range.low);
    }
  });
}

Result CorrectWithin(const DepthCorrection& job, ConstView<uint8_t> luma, const Rect& area) {
  if (Rect_IsEmpty(area)) return POK;
  Plane<uint8_t> largeHoles, faces, indices;
  // Both masks must start at 0, because the painting writes just the 255s and the hole search may
  // return without writing.
  RETURN_IF_FAILED(largeHoles.allocateZeroed(luma.size()));
  RETURN_IF_FAILED(faces.allocateZeroed(luma.size()));
  RETURN_IF_FAILED(Stereo_LargeDepthHoleMask(job.pool, job.state.memory, job.state.depthCodes, largeHoles));
  RETURN_IF_FAILED(Stereo_BuildDisparityIndexMap(job, indices));
  Stereo_PaintFaceBodyMask(job.state.input.faces, faces);

  // The range comes from the whole checked map even when the area is a part of it.
  const NearHoles holes{job, luma, area, ImageMat_HistPercentileRangeNonZero(indices, kDepthOutlierPerMille)};
  Stereo_SuppressHoleHighlights(holes, largeHoles);
  Stereo_PushBackSaturatedFaces(holes, faces);
  return POK;
}

/// From inclusive limits along one side of the depth map to the working rows or columns between them.
RowRange ToWorkingRange(int first, int last, int depthSide, IndexMap fullToWork, int workingSide) {
  const int64_t lastFull = std::ssize(fullToWork) - 1;
  // Maps the first and last depth pixel to the first and last full pixel: with 320 and 640
  // columns, 319 becomes 639. A side of one pixel gives 0 instead of a division by zero.
  const auto toFull = [&](int limit) { return DivideOrZero(Clamp(limit, 0, depthSide - 1) * lastFull, depthSide - 1); };
  // The end is exclusive, hence the step to the next full pixel. After the last one there is no
  // entry to look up, so the working side itself is the end.
  return {fullToWork[toFull(first)], toFull(last) == lastFull ? workingSide : fullToWork[toFull(last) + 1]};
}

}  // namespace

Result Stereo_BuildDisparityIndexMap(const DepthCorrection& job, Plane<uint8_t>& indices) {
  const ConstView<int16_t> checked = job.maps.checked;
  RETURN_IF_FAILED(indices.allocate(checked.size()));
  for (int y = 0; y < checked.height; ++y) {
    // Anything below the minimum becomes 0, which the percentile range ignores. Indices have to
    // fit in a byte.
    std::transform(checked.row(y), checked.row(y) + checked.width, indices.row(y),
                   [job](int disparity) { return std::max(job.indexOf(disparity), 0); });
  }
  return POK;
}

Result Stereo_CorrectNearHoles(const DepthCorrection& job, ConstView<uint8_t> luma) {
  return CorrectWithin(job, luma, {0, 0, job.maps.checked.width, job.maps.checked.height});
}

Result Stereo_CorrectNearHolesInRegion(const DepthCorrection& job, ConstView<uint8_t> luma) {
  const auto& [left1, top1, right1, bottom1, left2, top2, right2, bottom2] = job.state.input.region;
  const Size depth = job.state.input.depthCodes.size(), working = job.maps.checked.size();
  // The overlap of the two rectangles runs from the larger start to the smaller end.
  const RowRange columns = ToWorkingRange(std::max(left1, left2), std::min(right1, right2), depth.width,
                                          job.indexMaps.colsToWork.span(), working.width);
  const RowRange rows = ToWorkingRange(std::max(top1, top2), std::min(bottom1, bottom2), depth.height,
                                       job.indexMaps.rowsToWork.span(), working.height);
  return CorrectWithin(job, luma, {columns.begin, rows.begin, columns.end, rows.end});
}

Result Stereo_RotateDepthRegion(DepthRegionWords& region, int degree, Size size) {
  if (degree != 0 && degree != 90 && degree != 180 && degree != 270) return PERR_INVALID_ARG;
  // The size is that of the turned map, since a clockwise quarter turn sends row y to column width
  // - 1 - y.
  const auto flipX = [&](int32_t x) { return SaturateCast<int32_t>(int64_t{size.width} - 1 - x); };
  const auto flipY = [&](int32_t y) { return SaturateCast<int32_t>(int64_t{size.height} - 1 - y); };
  for (int32_t* words : {&region[0], &region[4]}) {
    // Copied first, as the words are overwritten in place.
    const int32_t left = words[0], top = words[1], right = words[2], bottom = words[3];
    // In a turned map 240 wide, left 10, top 20, right 110, bottom 60 becomes 179, 10, 219, 110.
    // Swapping bottom and top keeps left at or below right.
    if (degree == 90) std::ranges::copy(std::array{flipX(bottom), left, flipX(top), right}, words);
    if (degree == 180) std::ranges::copy(std::array{flipX(right), flipY(bottom), flipX(left), flipY(top)}, words);
    if (degree == 270) std::ranges::copy(std::array{top, flipY(right), bottom, flipY(left)}, words);
  }
  return POK;
}

}  // namespace zeph
