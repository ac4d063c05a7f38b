/*
 * Adjusts a stereo camera model until matched points satisfy its epipolar constraint, then derives
 * a homography for each view. The solver linearises the problem at the best model so far, takes a
 * damped step and keeps the candidate if its squared error is lower. The start model serves both
 * as the first guess and as the centre of the limits: the largest parameter set is held by a
 * prior, a smaller one by hard bounds. The prior enters both the error and the normal equations,
 * and the two must stay in agreement or the steps no longer descend on the error being compared.
 */
#include "calib/online/rotation_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calib/online/float_lu.h"
#include "calib/online/pair_model.h"

namespace zeph {
namespace {

using Model = StereoCameraModel;
using Parameters = Model::Parameters;

// Rejected steps count as iterations too.
constexpr int kMaxIterations = 300;
constexpr float kStartDamping = 0.001f;
constexpr float kDampingFactor = 10;
constexpr float kGoodEnoughError = 0.01f;   // square pixels per pair
constexpr float kStalledChange = 0.0001f;   // of the error
constexpr float kDegenerateShare = 1e-9f;   // of the largest diagonal entry
// A parameter that drifts by 0.01 from its start has a residual of 100 * 0.01 = 1, as much as a
// pair that is one pixel off.
constexpr float kPriorWeight = 100;         // pixels per unit of a parameter
constexpr float kMaxAngle = 0.2f;           // radians
constexpr float kMaxExponentChange = 0.1f;  // of the start value

/// What the Sampson distance takes from a matrix F and a pair. All of it is linear in F.
struct EpipolarTerms {
  float product;  ///< main^T * F * aux
  // The first two entries are the normal of the epipolar line in the aux view, the last two that
  // of the line in the main view.
  std::array<float, 4> normals;

  // Because nothing here goes beyond linear terms in F, the same constructor fed with a derivative
  // of F yields the derivatives of these terms. `Linearise` depends on that.
  EpipolarTerms(const FloatMat& f, const PointPair& pair) {
    const Vec3F inAux = FloatMat_Apply(Mat3_Transpose(f), pair.x1, pair.y1);
    const Vec3F inMain = FloatMat_Apply(f, pair.x2, pair.y2);
    product = pair.x1 * inMain[0] + pair.y1 * inMain[1] + inMain[2];
    normals = {inAux[0], inAux[1], inMain[0], inMain[1]};
  }

  float dot(const EpipolarTerms& other) const {
    return normals[0] * other.normals[0] + normals[1] * other.normals[1] + normals[2] * other.normals[2] +
           normals[3] * other.normals[3];
  }
  float length() const { return std::sqrt(dot(*this)); }
  // Signed distance in pixels, to first order. The sign matters to the gradient, though squaring
  // removes it from the error.
  float residual() const { return product / length(); }
};

/// J^T * J and J^T * r.
struct NormalEquations {
  // Sized for the largest model. Rows of parameters a smaller model lacks stay 0, as their
  // derivatives are 0.
  std::array<Parameters, Model::kMaxParameters> matrix{};
  Parameters gradient{};

  void add(const Parameters& derivatives, float residual) {
    for (int i = 0; i < Model::kMaxParameters; ++i) {
      for (int j = 0; j < Model::kMaxParameters; ++j) matrix[i][j] += derivatives[i] * derivatives[j];
      gradient[i] += derivatives[i] * residual;
    }
  }
};

// `start` must not change during a fit: the prior and the bounds are both measured from it.
struct FitProblem {
  std::span<const PointPair> pairs;
  Model start;

  bool hasPrior() const { return start.parameterCount == Model::kMaxParameters; }
  float priorResidual(const Model& model, int k) const {
    return kPriorWeight * (model.parameters[k] - start.parameters[k]);
  }
};

float SquaredError(const FitProblem& problem, const Model& model) {
  const FloatMat f = StereoCameraModel_Fundamental(model);
  float error = 0;
  const auto add = [&](float residual) { error += residual * residual; };
  for (const PointPair& pair : problem.pairs) add(EpipolarTerms(f, pair).residual());
  if (problem.hasPrior()) {
    for (int k = 0; k < model.parameterCount; ++k) add(problem.priorResidual(model, k));
  }
  return error;
}

// Builds the system for the same residuals that `SquaredError` sums, so a term added to one
// belongs in the other as well.
NormalEquations Linearise(const FitProblem& problem, const Model& model) {
  const FloatMat f = StereoCameraModel_Fundamental(model);
  std::array<FloatMat, Model::kMaxParameters> slopes;
  for (int k = 0; k < model.parameterCount; ++k) slopes[k] = StereoCameraModel_FundamentalDerivative(model, k);

  NormalEquations equations;
  for (const PointPair& pair : problem.pairs) {
    const EpipolarTerms terms(f, pair);
    const float length = terms.length();
    Parameters derivatives{};
    for (int k = 0; k < model.parameterCount; ++k) {
      const EpipolarTerms slope(slopes[k], pair);
      // Quotient rule for product / length, where the length changes by dot / length. With product
      // 2, length 2, a product slope of 1 and a dot of 4 this is 1 / 2 - 2 * 4 / 8 = -0.5.
      derivatives[k] = slope.product / length - terms.product * terms.dot(slope) / (length * length * length);
    }
    equations.add(derivatives, terms.residual());
  }
  if (problem.hasPrior()) {
    for (int k = 0; k < model.parameterCount; ++k) {
      // A prior residual depends on one parameter, with slope `kPriorWeight`, so it touches the
      // diagonal and no other entry of the matrix.
      equations.matrix[k][k] += kPriorWeight * kPriorWeight;
      equations.gradient[k] += kPriorWeight * problem.priorResidual(model, k);
    }
  }
  return equations;
}

struct FreeParameters {
  std::array<int, Model::kMaxParameters> indices{};
  int count = 0;
};

/// The parameters on which the error depends noticeably.
FreeParameters RectRefine_DropDegenerate(const NormalEquations& equations, int parameterCount) {
  // The threshold is relative: a largest entry of 1e6 drops entries below 0.001. If all are 0 none
  // is dropped, and the factorisation in `Step` has to cope.
  float largest = 0;
  for (int k = 0; k < parameterCount; ++k) largest = std::max(largest, equations.matrix[k][k]);
  FreeParameters free;
  for (int k = 0; k < parameterCount; ++k) {
    if (equations.matrix[k][k] >= kDegenerateShare * largest) free.indices[free.count++] = k;
  }
  return free;
}

/// The model after one damped step; nothing when the system is singular.
std::optional<Model> Step(Model model, const NormalEquations& equations, float damping) {
  const auto [free, count] = RectRefine_DropDegenerate(equations, model.parameterCount);
  FloatLU system{.order = count};
  FloatLU::Row descent{};
  for (int i = 0; i < count; ++i) {
    // Rows and columns of the dropped parameters are left out, which packs the system into its
    // first `count` rows.
    for (int j = 0; j < count; ++j) system.rows[i][j] = equations.matrix[free[i]][free[j]];
    // Scaling the diagonal, instead of adding a constant, damps each parameter in proportion to
    // its own curvature, whatever its unit. More damping gives a shorter step.
    system.rows[i][i] *= 1 + damping;
    descent[i] = -equations.gradient[free[i]];
  }
  if (!FloatLU_Factor(system)) return std::nullopt;
  const FloatLU::Row step = FloatLU_Solve(system, descent);
  // `free` maps back to the full parameter list; dropped parameters keep their values. `model` is
  // a copy, so the caller's best model survives a bad step.
  for (int i = 0; i < count; ++i) model.parameters[free[i]] += step[i];
  return model;
}

// Without a prior, nothing else stops the parameters from running away. A start exponent of 2 may
// move by at most 0.2, and a NaN fails the comparisons and is refused.
bool IsAllowed(const FitProblem& problem, const Model& model) {
  if (problem.hasPrior()) return true;
  const float startExponent = problem.start.parameters[Model::kMainFocal];
  const auto angles = std::span(model.parameters).first<Model::kMainFocal>();
  return std::ranges::all_of(angles, [](float angle) { return std::abs(angle) <= kMaxAngle; }) &&
         std::abs(model.parameters[Model::kMainFocal] - startExponent) <= kMaxExponentChange * std::abs(startExponent);
}

// `error` has to be the `SquaredError` of `model`, since the solver compares against it without
// computing it again.
struct Solution {
  Model model;
  float error;
};

Solution RectRefine_SolveModel(const FitProblem& problem, Solution best) {
  // The sum grows with the number of pairs, so the limit does too: 200 pairs may stop at 2.
  const float goodEnough = kGoodEnoughError * static_cast<float>(problem.pairs.size());
  std::optional<NormalEquations> equations;
  float damping = kStartDamping;
  for (int iteration = 0; iteration < kMaxIterations && best.error > goodEnough; ++iteration) {
    // After a rejected step the best model is unchanged, so its equations are reused and just the
    // damping differs.
    if (!equations) equations = Linearise(problem, best.model);
    const std::optional<Model> candidate = Step(best.model, *equations, damping);
    // NaN makes both comparisons below false, so a singular system or a forbidden model is treated
    // as a rejected step and raises the damping.
    const float error = candidate && IsAllowed(problem, *candidate) ? SquaredError(problem, *candidate) : NAN;
    // Comes before the acceptance test, so a negligible gain ends the loop without being adopted:
    // from an error of 100, a candidate at 99.995 is within 0.01.
    if (std::abs(error - best.error) <= kStalledChange * best.error) break;
    if (error < best.error) {
      best = {*candidate, error};
      equations.reset();
      damping /= kDampingFactor;
    } else {
      damping *= kDampingFactor;
    }
  }
  return best;
}

}  // namespace

RotationFit RectRefine_FitRotationModel(std::span<const PointPair> pairs, Size image, RotationModel kind,
                                        float focalLength) {
  // The enumerators' values are the parameter counts, which is what makes this cast valid.
  const FitProblem problem{pairs, StereoCameraModel_Start(image, static_cast<int>(kind), focalLength)};
  const Solution start{problem.start, SquaredError(problem, problem.start)};
  const Solution best = RectRefine_SolveModel(problem, start);
  const auto [main, aux] = RectRefine_Homographies(best.model);
  const auto rms = [&](float error) { return pairs.empty() ? 0 : std::sqrt(error / static_cast<float>(pairs.size())); };
  return {main, aux, rms(start.error), rms(best.error)};
}

}  // namespace zeph
