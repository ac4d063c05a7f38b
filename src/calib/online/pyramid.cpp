/*
 * Builds the image pyramid for the tracker by repeated smoothing and halving. Each output row is
 * made in two passes, down the columns into 16-bit sums and then along the row, with the weights
 * 1, 4, 6, 4, 1. The levels above the first share one buffer.
 */
#include "calib/online/pyramid.h"

#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kKernelRadius = 2;

// Rounds up, so 5 becomes 3 and the last even column or row keeps its place.
Size Halved(Size size) { return {size.width - size.width / 2, size.height - size.height / 2}; }

ZEPH_VECTORISED void SmoothColumns(ConstView<uint8_t> src, int y, uint16_t* __restrict sums) {
  const auto rowAt = [&](int offset) { return src.row(Border_Reflect101(y + offset, src.height)); };
  const uint8_t *r0 = rowAt(-2), *r1 = rowAt(-1), *r2 = rowAt(0), *r3 = rowAt(1), *r4 = rowAt(2);
  for (int x = 0; x < src.width; ++x) sums[x] = r0[x] + r4[x] + 4 * (r1[x] + r3[x]) + 6 * r2[x];
}

ZEPH_VECTORISED void HalveRow(const uint16_t* sums, int width, uint8_t* __restrict dst) {
  for (int x = 0; x < width; ++x) {
    const uint16_t* centre = sums + 2 * x;
    // The weights add up to 16 in each pass, so the largest sum is 255 * 256 + 128 = 65408, which
    // still fits 16 bits. Adding 128 rounds the division by 256.
    dst[x] = static_cast<uint16_t>(centre[-2] + centre[2] + 4 * (centre[-1] + centre[1]) + 6 * centre[0] + 128) >> 8;
  }
}

}  // namespace

Result RectRefine_PyrDown(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.width < 3 || src.height < 3 || dst.size() != Halved(src.size())) return PERR_INVALID_ARG;
  Buffer<uint16_t> padded;
  RETURN_IF_FAILED(padded.allocate(src.width + 2 * kKernelRadius, memory));
  uint16_t* sums = padded.data() + kKernelRadius;
  // At width 8 this is 6, and its last tap at 8 mirrors to 6 anyway. At width 7 it is also 6, but
  // mirroring would take column 4.
  const int lastCentre = 2 * (dst.width - 1);
  for (int y = 0; y < dst.height; ++y) {
    SmoothColumns(src, 2 * y, sums);
    sums[-2] = sums[2];
    sums[-1] = sums[1];
    sums[src.width] = sums[src.width - 2];
    // On purpose the last tap of the last column repeats its centre, also where mirroring would not.
    sums[lastCentre + 2] = sums[lastCentre];
    HalveRow(sums, dst.width, dst.row(y));
  }
  return POK;
}

Result RectRefine_BuildPyramid(MemMgr* memory, ConstView<uint8_t> plane, Size window, int maxLevel,
                               TrackerPyramid& pyramid) {
  size_t bytes = 0;
  Size size = plane.size();
  // Checks every level before allocating. For 640 x 480 and maxLevel 2 the sum is 76800 + 19200
  // bytes.
  for (int level = 0; level <= maxLevel; ++level, size = Halved(size)) {
    if (size.width <= window.width || size.height <= window.height) return PERR_INVALID_ARG;
    if (level > 0) bytes += static_cast<size_t>(size.width) * size.height;
  }
  RETURN_IF_FAILED(pyramid.storage.allocate(bytes, memory));

  // Level 0 is not copied, so the caller's plane must outlive the pyramid.
  pyramid.levels[0] = plane;
  uint8_t* unused = pyramid.storage.data();
  for (int level = 1; level <= maxLevel; ++level) {
    size = Halved(pyramid.levels[level - 1].size());
    const View<uint8_t> reduced = PackedView(unused, size.width, size.height);
    RETURN_IF_FAILED(RectRefine_PyrDown(memory, pyramid.levels[level - 1], reduced));
    pyramid.levels[level] = reduced;
    unused = reduced.row(size.height);
  }
  return POK;
}

}  // namespace zeph
