// The corner response, computed in one pass down the plane with a few rows of scratch.
#include <cmath>

#include "base/border.h"
#include "base/numeric.h"
#include "base/vectorised.h"
#include "calib/online/corners.h"

namespace zeph {
namespace {

/// dx * dx, dx * dy and dy * dy: the three rows of a "products" plane.
constexpr int kProductCount = 3;

// Sobel gradients of one row. Each is at most 4 * 255 = 1020 in size, so it fits 16 bits, and a
// product is at most 1,040,400.
ZEPH_VECTORISED void GradientProducts(const uint8_t* above, const uint8_t* middle, const uint8_t* below, int width,
                                      int32_t* __restrict xx, int32_t* __restrict xy, int32_t* __restrict yy) {
  const auto store = [&](int left, int x, int right) {
    const auto dx = static_cast<int16_t>(above[right] - above[left] + 2 * (middle[right] - middle[left]) +
                                         below[right] - below[left]);
    const auto dy =
        static_cast<int16_t>(below[left] - above[left] + 2 * (below[x] - above[x]) + below[right] - above[right]);
    xx[x] = dx * dx;
    xy[x] = dx * dy;
    yy[x] = dy * dy;
  };
  // The columns beyond the edges are mirrored about the edge pixel, so left and right coincide and
  // dx is 0 in the first and last column.
  store(1, 0, 1);
  for (int x = 1; x < width - 1; ++x) store(x - 1, x, x + 1);
  store(width - 2, width - 1, width - 2);
}

/// Moves the block sums down a row: the horizontal sums of `entering` take the place of those in `leaving`.
ZEPH_VECTORISED void SlideBlockSums(const int32_t* __restrict entering, int side, int width,
                                    int32_t* __restrict leaving, int32_t* __restrict sums) {
  // `entering` starts at the padding, so taps x to x + side - 1 are centred on pixel x. Integer
  // sums make the subtraction exact, and nothing drifts down the plane.
  const auto slide = [&](int taps) {
    for (int x = 0; x < width; ++x) {
      int32_t across = 0;
      for (int tap = 0; tap < taps; ++tap) across += entering[x + tap];
      sums[x] = sums[x] - leaving[x] + across;
      leaving[x] = across;
    }
  };
  side == 3 ? slide(3) : slide(side);
}

// Determinant less k times the squared trace of the gradient matrix, scaled before the cast.
ZEPH_VECTORISED void HarrisRow(ConstView<int32_t> sums, float k, float scale, int32_t* __restrict response) {
  const int32_t *xx = sums.row(0), *xy = sums.row(1), *yy = sums.row(2);
  for (int x = 0; x < sums.width; ++x) {
    const float a = xx[x], b = xy[x], c = yy[x];
    response[x] = SaturateCast<int32_t>(scale * (a * c - b * b - k * ((a + c) * (a + c))));
  }
}

// Halving the diagonal first gives the smaller eigenvalue directly. For xx = 10, yy = 4 and xy = 4
// it is 5 + 2 - sqrt(16 + 9) = 2.
ZEPH_VECTORISED void MinEigenvalueRow(ConstView<int32_t> sums, int32_t* __restrict response) {
  const int32_t *xx = sums.row(0), *xy = sums.row(1), *yy = sums.row(2);
  for (int x = 0; x < sums.width; ++x) {
    const float a = xx[x] * 0.5f, b = xy[x], c = yy[x] * 0.5f;
    response[x] = SaturateCast<int32_t>(a + c - std::sqrt(b * b + (a - c) * (a - c)));
  }
}

/// Keeps the Harris response of a block within 32 bits.
float HarrisScale(int blockSize) {
  // A block of 3 has 9 pixels, hence 4 bits and a scale of 2^-18. Its sums stay below 2^24, their
  // product below 2^48, and the scaled product below 2^30.
  const int areaBits = static_cast<int>(std::ceil(2 * std::log2(blockSize)));
  return std::ldexp(1.0f, -(2 * areaBits + 10));
}

}  // namespace

Result RectRefine_CornerResponse(MemMgr* memory, ConstView<uint8_t> plane, const CornerParams& params,
                                 View<int32_t> response) {
  // An even block size grows to the next odd side: 4 gives radius 2 and side 5.
  const int width = plane.width, radius = params.i32BlockSize / 2, side = 2 * radius + 1;
  const auto blockBorder = params.i32BlockSize == 3 ? Border_Reflect101 : Border_Replicate;
  const float harrisScale = HarrisScale(params.i32BlockSize);

  Plane<int32_t> products, rowSums, blockSums;
  RETURN_IF_FAILED(products.allocate({width + 2 * radius, kProductCount}, memory));
  // Both sum planes must start at zero, because the first `side` passes subtract rows that never
  // entered.
  RETURN_IF_FAILED(rowSums.allocateZeroed({width, side * kProductCount}, memory));
  RETURN_IF_FAILED(blockSums.allocateZeroed({width, kProductCount}, memory));

  // Rows beyond the plane are replaced by the ones blockBorder names. With radius 1, rows -1, 0
  // and 1 have entered when response row 0 is written.
  for (int entering = -radius; entering < plane.height + radius; ++entering) {
    const int y = blockBorder(entering, plane.height);
    GradientProducts(plane.row(Border_Reflect101(y - 1, plane.height)), plane.row(y),
                     plane.row(Border_Reflect101(y + 1, plane.height)), width, products.row(0) + radius,
                     products.row(1) + radius, products.row(2) + radius);
    // rowSums is a ring of `side` rows, three products each. With side 3, row 2 takes the place of
    // row -1.
    const int oldest = (entering + radius) % side * kProductCount;
    for (int product = 0; product < kProductCount; ++product) {
      int32_t* row = products.row(product) + radius;
      // The padding repeats finished products, not pixels, and must be filled before the
      // horizontal sums read it.
      for (int distance = 1; distance <= radius; ++distance) {
        row[-distance] = row[blockBorder(-distance, width)];
        row[width - 1 + distance] = row[blockBorder(width - 1 + distance, width)];
      }
      SlideBlockSums(products.row(product), side, width, rowSums.row(oldest + product), blockSums.row(product));
    }
    // The block is not yet complete in the first 2 * radius passes.
    if (entering < radius) continue;
    if (params.bUseHarris) {
      HarrisRow(blockSums, static_cast<float>(params.dHarrisK), harrisScale, response.row(entering - radius));
    } else {
      MinEigenvalueRow(blockSums, response.row(entering - radius));
    }
  }
  return POK;
}

}  // namespace zeph
