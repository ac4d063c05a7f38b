// Motion models from point pairs, some of which are wrong: random sampling with consensus. Throws std::bad_alloc.
#pragma once

#include <optional>
#include <span>

#include "lowlight/fusion/mat.h"
#include "lowlight/fusion/registration/points.h"

namespace zeph {

/// A FusionHomography in double precision, with h8 = 1.
using RegModel = std::array<double, 9>;

using RegPairs = FusionVec<RegPair>;

struct RobustModel {
  RegModel model;
  RegPairs inliers;  ///< in the order given
};

class ModelEstimator {
 public:
  virtual ~ModelEstimator() = default;

  int sampleSize() const { return sampleSize_; }

  /// The least-squares model of all the pairs; nothing when they are degenerate.
  virtual std::optional<RegModel> EstimateModel(std::span<const RegPair> pairs) const = 0;

  /// The squared distance by which the model misses the pair.
  virtual float PairError(const RegModel& model, const RegPair& pair) const = 0;

  /// The model of the sample that most pairs follow within `threshold` pixels. Sampling ends once a better one is less
  /// likely than 1 - `confidence`. The same pairs always give the same result.
  std::optional<RobustModel> RobustFit(std::span<const RegPair> pairs, int maxIterations, double threshold,
                                       double confidence) const;

 protected:
  explicit ModelEstimator(int sampleSize) : sampleSize_(sampleSize) {}

 private:
  int sampleSize_;
};

class HomographyEstimator final : public ModelEstimator {
 public:
  HomographyEstimator() : ModelEstimator(4) {}
  std::optional<RegModel> EstimateModel(std::span<const RegPair> pairs) const override;
  float PairError(const RegModel& model, const RegPair& pair) const override;
};

class AffineEstimator final : public ModelEstimator {
 public:
  AffineEstimator() : ModelEstimator(6) {}
  std::optional<RegModel> EstimateModel(std::span<const RegPair> pairs) const override;
  float PairError(const RegModel& model, const RegPair& pair) const override;
};

}  // namespace zeph
