/*
 * Picks out point pairs that agree on one epipolar geometry, by fitting a fundamental matrix to
 * random samples of eight. RectRefine_RobustInliers first drops pairs that lie too far apart and
 * rescales the rest for Fundamental_Ransac. There all samples are drawn before the work is split
 * among tasks, so the split cannot change them. The best-supported matrix then sorts the pairs by
 * the same IsInlier test that counted its support.
 */
#include "calib/online/fundamental.h"

#include <cmath>

#include "base/bands.h"
#include "base/random.h"
#include "base/vectorised.h"
#include "calib/geometry/svd.h"

namespace zeph {
namespace {

constexpr int kSampleSize = std::tuple_size_v<FundamentalSample>;
constexpr int kRansacIterations = 300;
constexpr int kRansacTasks = 4;
constexpr float kInlierDistance = 1.5f;  // pixels

/// A = U diag(W) V^T, largest value first.
template <int kRows, int kColumns>
struct FloatSvd {
  std::array<float, kRows * kColumns> u{};  ///< starts as A
  std::array<float, kColumns> w{};
  std::array<float, kColumns * kColumns> v{};
};

template <int kRows, int kColumns>
bool FloatSvd_Compute(FloatSvd<kRows, kColumns>& svd) {
  std::array<float, kColumns> work;
  if (!Svd_Decompose(svd.u.data(), kRows, kColumns, svd.w.data(), svd.v.data(), work.data())) return false;
  Svd_SortDescending(svd.u.data(), kRows, kColumns, svd.w.data(), svd.v.data());
  return true;
}

std::optional<FloatMat> NearestOfRankTwo(const FloatMat& matrix) {
  FloatSvd<3, 3> svd{.u = matrix};
  if (!FloatSvd_Compute(svd)) return std::nullopt;
  // Dropping the third and smallest singular value gives the closest matrix of rank two, so that
  // all its epipolar lines meet in one point.
  const FloatMat values{svd.w[0], 0, 0, 0, svd.w[1], 0, 0, 0, 0};
  return Mat3_Multiply(Mat3_Multiply(svd.u, values), Mat3_Transpose(svd.v));
}

/// Distinct indices below `count`, ascending.
FundamentalSample DrawSample(RandomSource& random, int count) {
  FundamentalSample sample{};
  for (int drawn = 0; drawn < kSampleSize; ++drawn) {
    // The draw counts only indices not yet taken, so nothing has to be drawn again; each taken
    // index at or below it pushes it up by one. With 2 and 5 taken, a draw of 4 becomes 5, then 6.
    int index = random.nextBelow(count - drawn), place = 0;
    for (; place < drawn && sample[place] <= index; ++place) ++index;
    for (int later = drawn; later > place; --later) sample[later] = sample[later - 1];
    sample[place] = index;
  }
  return sample;
}

// Compares squares of the distance from the aux point to the line f * (x1, y1, 1), which saves a
// root. A matrix of zeros gives 0 / 0, and a comparison with NaN is false.
bool IsInlier(const FloatMat& f, const PointPair& pair, float threshold) {
  const auto [a, b, c] = FloatMat_Apply(f, pair.x1, pair.y1);
  const float offset = a * pair.x2 + b * pair.y2 + c;
  return offset * offset / (a * a + b * b) < threshold * threshold;
}

ZEPH_VECTORISED int CountInliers(FloatMat f, std::span<const PointPair> pairs, float threshold) {
  int count = 0;
  for (const PointPair& pair : pairs) count += IsInlier(f, pair, threshold);
  return count;
}

struct Hypothesis {
  FundamentalSample sample;
  FloatMat matrix{};
  int inlierCount = 0;
};

}  // namespace

std::optional<FloatMat> Fundamental_EightPoint(std::span<const PointPair> pairs, const FundamentalSample& sample) {
  constexpr int kUnknowns = 9;
  FloatSvd<kSampleSize, kUnknowns> system;
  for (int row = 0; row < kSampleSize; ++row) {
    const PointPair& p = pairs[sample[row]];
    const float equation[] = {p.x2 * p.x1, p.x2 * p.y1, p.x2, p.y2 * p.x1, p.y2 * p.y1, p.y2, p.x1, p.y1, 1};
    std::ranges::copy(equation, &system.u[row * kUnknowns]);
  }
  if (!FloatSvd_Compute(system)) return std::nullopt;
  FloatMat nullVector;
  // The last column of V belongs to the smallest singular value. Eight equations fix the nine
  // entries only up to a common factor, and this column is their unit solution.
  for (int i = 0; i < kUnknowns; ++i) nullVector[i] = system.v[i * kUnknowns + kUnknowns - 1];
  return NearestOfRankTwo(nullVector);
}

FundamentalFit Fundamental_Ransac(TaskPool* pool, std::span<const PointPair> pairs, int iterations, float threshold) {
  const int count = static_cast<int>(pairs.size());
  if (count <= kSampleSize || iterations < 1) return {};

  RandomSource random;
  Vector<Hypothesis> hypotheses(iterations);
  for (Hypothesis& hypothesis : hypotheses) hypothesis.sample = DrawSample(random, count);
  RunBands(pool, kRansacTasks, iterations, [&](RowRange share) {
    for (Hypothesis& hypothesis : std::span(hypotheses).subspan(share.begin, share.size())) {
      if (const std::optional<FloatMat> matrix = Fundamental_EightPoint(pairs, hypothesis.sample)) {
        hypothesis.matrix = *matrix;
        hypothesis.inlierCount = CountInliers(*matrix, pairs, threshold);
      }
    }
  });

  // The first of equal counts wins. If every decomposition failed, the matrix is still all zeros
  // and no pair passes the test below.
  FundamentalFit fit{.matrix = std::ranges::max_element(hypotheses, {}, &Hypothesis::inlierCount)->matrix};
  fit.inliers.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (IsInlier(fit.matrix, pairs[i], threshold)) fit.inliers.push_back(i);
  }
  return fit;
}

Result RectRefine_RobustInliers(TaskPool* pool, Vector<PointPair>& pairs, int maxDisparity, Size image) {
  // For a maxDisparity of 64 this is 8192, a distance of about 90.5 pixels. The product is 64 bits
  // wide to keep the square from overflowing.
  const auto longestSquared = static_cast<float>(2 * int64_t{maxDisparity} * maxDisparity);
  Vector<PointPair> close = pairs;
  std::erase_if(close, [&](const PointPair& pair) {
    const float dx = pair.x1 - pair.x2, dy = pair.y1 - pair.y2;
    return !(dx * dx + dy * dy <= longestSquared);
  });

  // Centred and of about unit size, so that single precision is enough.
  const float scale = 1 / std::sqrt(static_cast<float>(int64_t{image.width} * image.height));
  const float centreX = image.width * 0.5f, centreY = image.height * 0.5f;
  Vector<PointPair> scaled = close;
  for (PointPair& pair : scaled) {
    pair = {(pair.x1 - centreX) * scale, (pair.y1 - centreY) * scale, (pair.x2 - centreX) * scale,
            (pair.y2 - centreY) * scale};
  }

  // Distances shrink with the coordinates, so the threshold takes the same factor: 1.5 / 1200 =
  // 0.00125 for an image of 1600 x 900.
  const FundamentalFit fit = Fundamental_Ransac(pool, scaled, kRansacIterations, kInlierDistance * scale);
  if (fit.inliers.empty()) return PERR_BAD_STATE;
  pairs.clear();
  // The indices refer to `scaled`, which has the order of `close`, so the pixel coordinates come
  // back without rounding.
  for (const int index : fit.inliers) pairs.push_back(close[index]);
  return POK;
}

}  // namespace zeph
