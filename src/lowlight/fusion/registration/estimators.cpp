/*
 * Fits homographies and affine models to point pairs, either to all of them by least squares or by
 * repeated sampling. RobustFit draws a small sample, has the virtual EstimateModel fit it,
 * collects the pairs whose PairError stays within the squared threshold, and keeps the model with
 * the most of them. A better model can lower the number of rounds still allowed. The draws come
 * from a fixed table through a cursor, which makes them repeatable. The homography is solved
 * through the eigenvectors of a 9 x 9 matrix, the affine model through an SVD.
 */
#include "lowlight/fusion/registration/estimators.h"

#include <cfloat>
#include <cmath>

#include "lowlight/fusion/registration/linear.h"
#include "lowlight/fusion/registration/random_tables.h"

namespace zeph {
namespace {

constexpr int kMaxSampleSize = 6;
constexpr int kMaxDrawAttempts = 100;

using PairSide = RegPoint RegPair::*;

/// Whether no three points of that side lie on a line.
bool CheckSample(std::span<const RegPair> sample, PairSide side) {
  for (size_t i = 0; i < sample.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      for (size_t k = 0; k < j; ++k) {
        const RegPoint first = sample[j].*side - sample[i].*side, second = sample[k].*side - sample[i].*side;
        const double dx1 = first.x, dy1 = first.y, dx2 = second.x, dy2 = second.y;
        const double extent = std::abs(dx1) + std::abs(dy1) + std::abs(dx2) + std::abs(dy2);
        // The cross product of the two differences vanishes for points on a line. Two equal points
        // give a zero difference and fail as well.
        if (std::abs(dx2 * dy1 - dy2 * dx1) <= FLT_EPSILON * extent) return false;
      }
    }
  }
  return true;
}

/// Fills `sample` with different pairs in general position.
bool DrawSample(std::span<const RegPair> pairs, std::span<RegPair> sample, size_t& cursor) {
  // Needs at least as many pairs as the sample has places, or the inner loop would never find
  // enough different indices. RobustFit calls this only when it has more.
  for (int attempt = 0; attempt < kMaxDrawAttempts; ++attempt) {
    std::array<size_t, kMaxSampleSize> drawn;
    for (size_t count = 0; count < sample.size();) {
      const size_t index = kSampleTable[cursor] % pairs.size();
      // The cursor outlives the attempt and the call, so a rejected sample is followed by fresh
      // table entries. It wraps round at the end of the table.
      cursor = (cursor + 1) % kSampleTable.size();
      if (std::count(drawn.begin(), drawn.begin() + count, index) != 0) continue;
      drawn[count] = index;
      sample[count++] = pairs[index];
    }
    if (CheckSample(sample, &RegPair::reference) && CheckSample(sample, &RegPair::frame)) return true;
  }
  return false;
}

/// The draws after which a sample without outliers has been seen with that confidence, but no more than `limit`.
int IterationsNeeded(double outlierShare, int sampleSize, double confidence, int limit) {
  const double spoiled = 1 - std::pow(1 - outlierShare, sampleSize);
  // Without outliers the first sample was already good, and a limit of 0 ends the caller's loop.
  if (spoiled <= 0) return 0;
  const double a = std::log(std::max(1 - Clamp(confidence, 0, 1), DBL_MIN)), b = std::log(spoiled);
  // With b negative, a <= limit * b means that a / b reaches the limit; testing that first keeps a
  // huge quotient out of the cast. With half the pairs wrong, samples of 4 and a confidence of
  // 0.995, spoiled is 0.9375 and -5.298 / -0.0645 gives 82 draws.
  return b >= 0 || a <= limit * b ? limit : static_cast<int>(a / b + 0.5);
}

/// Moves points to their centroid and scales each axis to a mean distance of 1.
struct Normaliser {
  double centreX = 0, centreY = 0;
  double scaleX = 0, scaleY = 0;
};

std::optional<Normaliser> NormaliserOf(std::span<const RegPair> pairs, PairSide side) {
  const auto count = static_cast<double>(pairs.size());
  double x = 0, y = 0, spreadX = 0, spreadY = 0;
  for (const RegPair& pair : pairs) {
    x += (pair.*side).x;
    y += (pair.*side).y;
  }
  for (const RegPair& pair : pairs) {
    spreadX += std::abs((pair.*side).x - x / count);
    spreadY += std::abs((pair.*side).y - y / count);
  }
  // Points that share one x or one y have no spread to scale by, and an empty list ends here too.
  // For x values 0, 0, 10, 10 the centre is 5, the spread 20 and the scale 4 / 20 = 0.2, which
  // takes them to -1 and 1.
  if (spreadX == 0 || spreadY == 0) return std::nullopt;
  return Normaliser{x / count, y / count, count / spreadX, count / spreadY};
}

RegModel Product(const RegModel& a, const RegModel& b) {
  RegModel product;
  Lin_Gemm(PackedView(a.data(), 3, 3), PackedView(b.data(), 3, 3), {}, PackedView(product.data(), 3, 3));
  return product;
}

}  // namespace

std::optional<RobustModel> ModelEstimator::RobustFit(std::span<const RegPair> pairs, int maxIterations,
                                                     double threshold, double confidence) const {
  const auto count = static_cast<int>(pairs.size());
  if (count < sampleSize_) return std::nullopt;
  // The sample starts as the first pairs, which is already the whole input when there are exactly
  // sampleSize_ of them; no draw replaces it then.
  RegPairs sample(pairs.begin(), pairs.begin() + sampleSize_), inliers;
  std::optional<RobustModel> best;
  size_t cursor = 0;
  // With just one sample to be had, a second look at it would show the same.
  for (int iteration = 0, limit = count > sampleSize_ ? maxIterations : 1; iteration < limit; ++iteration) {
    if (count > sampleSize_ && !DrawSample(pairs, sample, cursor)) break;
    const std::optional<RegModel> model = EstimateModel(sample);
    // A degenerate sample still uses up one iteration.
    if (!model) continue;
    inliers.clear();
    for (const RegPair& pair : pairs) {
      // PairError is a squared distance, hence the squared threshold. An error that is not a
      // number fails the comparison and counts as an outlier.
      if (PairError(*model, pair) <= threshold * threshold) inliers.push_back(pair);
    }
    // On a tie the earlier model stays, so the result depends on the order of the draws.
    if (std::ssize(inliers) < sampleSize_ || (best && inliers.size() <= best->inliers.size())) continue;
    best = RobustModel{*model, inliers};
    limit = IterationsNeeded(static_cast<double>(count - std::ssize(inliers)) / count, sampleSize_, confidence, limit);
  }
  return best;
}

std::optional<RegModel> HomographyEstimator::EstimateModel(std::span<const RegPair> pairs) const {
  const auto from = NormaliserOf(pairs, &RegPair::reference), to = NormaliserOf(pairs, &RegPair::frame);
  if (!from || !to) return std::nullopt;

  std::array<double, 9 * 9> normal{}, vectors;
  // Each pair gives two equations that are linear in the nine elements, such as h0 x + h1 y + h2 -
  // u (h6 x + h7 y + h8) = 0. Their products are summed into a 9 x 9 matrix whatever the number of
  // pairs.
  for (const auto& [reference, frame] : pairs) {
    const double x = (reference.x - from->centreX) * from->scaleX, y = (reference.y - from->centreY) * from->scaleY;
    const double u = (frame.x - to->centreX) * to->scaleX, v = (frame.y - to->centreY) * to->scaleY;
    const RegModel alongX{x, y, 1, 0, 0, 0, -u * x, -u * y, -u}, alongY{0, 0, 0, x, y, 1, -v * x, -v * y, -v};
    for (int j = 0; j < 9; ++j) {
      // The upper triangle is enough, as Lin_JacobiEigen reads nothing below the diagonal.
      for (int k = j; k < 9; ++k) normal[9 * j + k] += alongX[j] * alongX[k] + alongY[j] * alongY[k];
    }
  }
  RegModel values, normalised;
  Lin_JacobiEigen(PackedView(normal.data(), 9, 9), values, PackedView(vectors.data(), 9, 9));
  // Eigenvalues come largest first, so the last row belongs to the smallest: the unit vector that
  // violates the equations least.
  std::copy(vectors.end() - 9, vectors.end(), normalised.begin());

  const RegModel restore{1 / to->scaleX, 0, to->centreX, 0, 1 / to->scaleY, to->centreY, 0, 0, 1};
  const RegModel normalise{
      from->scaleX, 0, -from->centreX * from->scaleX, 0, from->scaleY, -from->centreY * from->scaleY, 0, 0, 1};
  // Read from the right: pixels of the reference to normalised ones, through the model, then back
  // to pixels of the frame.
  RegModel model = Product(Product(restore, normalised), normalise);
  if (model[8] == 0) return std::nullopt;
  // Brings h8 to 1, which PairError relies on when it adds a plain 1 to the denominator.
  const double unit = 1 / model[8];
  for (double& element : model) {
    element *= unit;
    if (!std::isfinite(element)) return std::nullopt;
  }
  return model;
}

float HomographyEstimator::PairError(const RegModel& h, const RegPair& pair) const {
  const double x = pair.reference.x, y = pair.reference.y, w = 1 / (h[6] * x + h[7] * y + 1);
  const double dx = (h[0] * x + h[1] * y + h[2]) * w - pair.frame.x;
  const double dy = (h[3] * x + h[4] * y + h[5]) * w - pair.frame.y;
  return static_cast<float>(dx * dx + dy * dy);
}

std::optional<RegModel> AffineEstimator::EstimateModel(std::span<const RegPair> pairs) const {
  constexpr int kUnknowns = 6;
  Vector<double> equations, targets;
  equations.reserve(2 * kUnknowns * pairs.size());
  targets.reserve(2 * pairs.size());
  for (const auto& [reference, frame] : pairs) {
    // Two rows of six coefficients, one for the frame's x and one for its y, in the order of the
    // two targets below.
    equations.insert(equations.end(), {reference.x, reference.y, 1, 0, 0, 0, 0, 0, 0, reference.x, reference.y, 1});
    targets.insert(targets.end(), {frame.x, frame.y});
  }
  RegModel model{0, 0, 0, 0, 0, 0, 0, 0, 1};
  // Degenerate pairs do not lead to an empty result here: the solver leaves out negligible
  // singular values and yields the smallest solution that fits.
  Lin_SolveSvd(PackedView(equations.data(), kUnknowns, static_cast<int>(targets.size())), targets,
               std::span(model).first(kUnknowns));
  return model;
}

float AffineEstimator::PairError(const RegModel& model, const RegPair& pair) const {
  // The error is worked out in single precision, unlike that of the homography. The bottom row of
  // the model is not read.
  const auto h = [&](int index) { return static_cast<float>(model[index]); };
  const auto [x, y] = pair.reference;
  const float dx = h(0) * x + h(1) * y + h(2) - pair.frame.x, dy = h(3) * x + h(4) * y + h(5) - pair.frame.y;
  return dx * dx + dy * dy;
}

}  // namespace zeph
