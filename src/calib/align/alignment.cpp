/*
 * Carries a depth image, and on request an infrared one, from the depth camera's pixel grid to the
 * colour camera's. Each sample within the depth range is projected and written to a small
 * footprint of output pixels, where the nearest surface wins. A second pass fills holes that lie
 * between two opposite samples from one of their neighbours. The first pass leaves the exact
 * landing points in the handle and the second reads them, so calls that share a handle must not
 * overlap.
 */
#include <bit>
#include <optional>

#include "base/bands.h"
#include "base/depth_sample.h"
#include "calib/align/handle.h"

namespace zeph {
namespace {

/// Where two samples compete for a pixel the order can decide, so the bands never run side by side.
constexpr std::array kProjectionOrder{0, 2, 4, 6, 1, 3, 5, 7};

/// The infrared planes as bytes; empty when there are none.
struct Infrared {
  ConstView<uint8_t> in;
  View<uint8_t> out;
  // 0 without infrared, which makes copy do nothing and leaves the empty views unread.
  int sampleBytes = 0;

  void copy(ConstView<uint8_t> src, Point from, Point to) const {
    for (int i = 0; i < sampleBytes; ++i)
      out.at(to.x * sampleBytes + i, to.y) = src.at(from.x * sampleBytes + i, from.y);
  }
};

struct Alignment {
  const VsdaHandle& handle;
  ConstView<Pixel2> samples;
  Infrared infrared;
  // 0 marks a hole; anything else is a sample as it came from the input.
  View<uint16_t> projected;
};

/// The output pixels that a sample covers, relative to the one that it lands in.
Rect FootprintOf(const VsdaParams& params) {
  const VsdaCamera &color = params.color, &depth = params.depth;
  const float rowRatio = static_cast<float>(color.size.height) / static_cast<float>(depth.size.height);
  const float columnRatio = static_cast<float>(color.size.width) / static_cast<float>(depth.size.width);
  // With a colour image three times the depth image in both directions, reach is 3 / 2 = 1. If the
  // focal lengths grow threefold too, width and height round to 1, and the footprint runs from -1
  // up to but not including 2, which is 3 by 3 pixels.
  const int reach = static_cast<int>(std::max(rowRatio, columnRatio)) / 2;
  // Deliberately crossed: the vertical zoom widens the footprint, and the horizontal one heightens it.
  const int width = SaturateCast<int16_t>(color.fy / depth.fy / rowRatio + 0.5f);
  const int height = SaturateCast<int16_t>(color.fx / depth.fx / columnRatio + 0.5f);
  return {-reach, -reach, reach + width, reach + height};
}

void ProjectSample(const Alignment& job, Point from, const Rect& footprint) {
  const VsdaParams& params = job.handle.params;
  const auto sample = std::bit_cast<uint16_t>(job.samples.at(from.x, from.y));
  const int measured = DepthSample_Distance(sample);
  // A sample without depth would land where the depth camera's own centre shows, and as the nearest keep that pixel.
  if (measured == 0 || measured < params.minDepth || measured > params.maxDepth) return;

  const auto [landing, exactDistance] =
      Vsda_Project<float>(params, job.handle.undistorted.at(from.x, from.y), static_cast<float>(measured));
  const int distance = SaturateCast<int>(exactDistance + 0.5f);
  const auto [width, height] = job.projected.size();
  // Written as a negated conjunction so that a landing that is not a number fails too, before the
  // conversion to int. The casts below truncate towards zero, so a landing at -0.4 still counts
  // for column 0.
  if (distance <= 0 || !(landing.x > -1 && landing.x < width && landing.y > -1 && landing.y < height)) return;
  const int column = static_cast<int>(landing.x), row = static_cast<int>(landing.y);
  if (!Vsda_IsPlausible(params, from, {static_cast<float>(column), static_cast<float>(row)})) return;

  const Rect covered =
      Rect_Clip({column + footprint.left, row + footprint.top, column + footprint.right, row + footprint.bottom},
                {width, height});
  for (int y = covered.top; y < covered.bottom; ++y) {
    for (int x = covered.left; x < covered.right; ++x) {
      uint16_t& stored = job.projected.at(x, y);
      // The stored distance is still the depth camera's, the new one the colour camera's.
      if (stored != 0 && DepthSample_Distance(stored) <= distance) continue;
      stored = sample;
      // Every pixel of the footprint gets the same unrounded landing. It has to change together
      // with the sample, because DonorFor judges a neighbour by it.
      job.handle.landings.at(x, y) = landing;
      job.infrared.copy(job.infrared.in, from, {x, y});
    }
  }
}

void Vsda_ProjectDepth(const Alignment& job) {
  const Rect footprint = FootprintOf(job.handle.params);
  for (const int band : kProjectionOrder) {
    const RowRange rows = BandRows(job.samples.height, kProjectionOrder.size(), band);
    for (int y = rows.begin; y < rows.end; ++y) {
      for (int x = 0; x < job.samples.width; ++x) ProjectSample(job, {x, y}, footprint);
    }
  }
}

/// The neighbour that fills a hole between two samples.
std::optional<Point> DonorFor(const Alignment& job, Point hole) {
  const Point up{hole.x, hole.y - 1}, down{hole.x, hole.y + 1}, left{hole.x - 1, hole.y}, right{hole.x + 1, hole.y};
  const auto isSet = [&](Point pixel) { return job.projected.at(pixel.x, pixel.y) != 0; };
  const auto distanceOf = [&](Point pixel) {
    // The landings are not cleared between calls, so they mean something only at pixels that isSet
    // accepts.
    const VsdaPoint landing = job.handle.landings.at(pixel.x, pixel.y);
    const double dx = double{landing.x} - hole.x, dy = double{landing.y} - hole.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
  };
  // A hole needs samples on two opposite sides. One at the outer edge of a surface therefore stays
  // 0, and surfaces do not grow outwards.
  const bool vertical = isSet(up) && isSet(down), horizontal = isSet(left) && isSet(right);
  if (vertical && horizontal) {
    // The first that beats `up`, which need not be the nearest.
    for (const Point rival : {right, left, down}) {
      // With distances of 0.9 for up, 0.8 for right and 0.3 for left, right is returned.
      if (distanceOf(rival) < distanceOf(up)) return rival;
    }
    return up;
  }
  if (vertical) return distanceOf(up) < distanceOf(down) ? up : down;
  if (horizontal) return distanceOf(right) < distanceOf(left) ? right : left;
  return std::nullopt;
}

/// A donor is never a hole, so the infrared image can be filled in place.
Result Vsda_FillHoles(const Alignment& job, View<uint16_t> filled) {
  return RunBands(job.handle.pool.get(), filled.height, [&](RowRange rows) {
    View_Copy(job.projected.rows(rows), filled.rows(rows));
    // The outermost rows and columns are only copied, since DonorFor reads all four neighbours. It
    // reads them from the projected plane, so a filled hole never becomes a donor and the bands do
    // not depend on each other.
    for (int y = std::max(rows.begin, 1); y < std::min(rows.end, filled.height - 1); ++y) {
      for (int x = 1; x < filled.width - 1; ++x) {
        if (job.projected.at(x, y) != 0) continue;
        if (const auto donor = DonorFor(job, {x, y})) {
          filled.at(x, y) = job.projected.at(donor->x, donor->y);
          // Taken from the output, because the donor's position is on the colour grid and the
          // input is on the depth grid.
          job.infrared.copy(job.infrared.out, *donor, {x, y});
        }
      }
    }
  });
}

VsdaPlane16 WithPitch(VsdaPlane16 plane) {
  // A pitch of 0 stands for packed rows.
  return plane.pitch != 0 ? plane : PackedView(plane.data, plane.width, plane.height);
}

Result CheckDepth(const VsdaPlane16* plane, Size size) {
  if (!plane || !plane->data) return VSDA_ERR_NULL;
  // The pitch is in bytes: a row of 640 samples needs at least 1280.
  return plane->size() == size && WithPitch(*plane).pitch >= 2 * size.width ? Result{POK} : VSDA_ERR_SIZE;
}

Result CheckDepths(const VsdaPlane16* in, const VsdaHandle& handle, const VsdaPlane16& out) {
  RETURN_IF_FAILED(CheckDepth(in, handle.params.depth.size));
  return CheckDepth(&out, handle.params.color.size);
}

Result Align(const VsdaPlane16& in, const Infrared& infrared, const VsdaHandle& handle, const VsdaPlane16& out) {
  Plane<uint16_t> projected;
  RETURN_IF_FAILED(projected.allocateZeroed(out.size(), handle.memory));
  // Pixels that no sample reaches stay 0. The input is read only after this, so the two infrared
  // images must not share memory.
  View_Fill(infrared.out, 0);
  const Alignment job{handle, WithPitch(in).as<Pixel2>(), infrared, projected};
  Vsda_ProjectDepth(job);
  return Vsda_FillHoles(job, WithPitch(out));
}

}  // namespace

Result VSDA_Alignment(const VsdaPlane16* depthIn, VsdaHandle& handle, const VsdaPlane16& depthOut) {
  RETURN_IF_FAILED(CheckDepths(depthIn, handle, depthOut));
  return Align(*depthIn, {}, handle, depthOut);
}

Result VSDA_IRDepthAlignment(const VsdaPlane16* depthIn, const PlaneImage* irIn, VsdaHandle& handle,
                             const VsdaPlane16& depthOut, const PlaneImage& irOut) {
  RETURN_IF_FAILED(CheckDepths(depthIn, handle, depthOut));
  if (!irIn || !irIn->pPlane[0] || !irOut.pPlane[0]) return VSDA_ERR_NULL;
  const uint32_t format = irIn->u32Format;
  if ((format != PIXEL_GRAY && format != PIXEL_GRAY16) || irOut.u32Format != format) return VSDA_ERR_UNSUPPORTED;
  // Infrared is copied by the coordinates of the depth samples, so each infrared image must match
  // its depth image in size.
  if (PlaneImage_Size(*irIn) != depthIn->size() || PlaneImage_Size(irOut) != depthOut.size()) return VSDA_ERR_SIZE;
  const PlaneImage in = PlaneImage_WithPitches(*irIn), out = PlaneImage_WithPitches(irOut);
  if (!PlaneImage_IsValid(in) || !PlaneImage_IsValid(out)) return VSDA_ERR_SIZE;
  const Infrared infrared{PlaneImage_Plane(in, 0), PlaneImage_Plane(out, 0), format == PIXEL_GRAY ? 1 : 2};
  return Align(*depthIn, infrared, handle, depthOut);
}

}  // namespace zeph
