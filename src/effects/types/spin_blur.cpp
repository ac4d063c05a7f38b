// Blurs along circles: graded by depth around a kept subject, or over the whole picture.
#include "effects/toolkit/arcs.h"
#include "effects/toolkit/faces.h"
#include "effects/types/effect_types.h"

namespace zeph {
namespace {

/// Spins the background by its depth level, and the subject faintly, away from the centre.
class LsGradedSpin : public LsEffect {
 public:
  // Until a threshold grades the depths, every depth counts as the top level and the background
  // gets the full angle.
  LsGradedSpin() { levelOfDepth_.fill(kTopLevel); }

  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.fRotateAngle = Arc_ReduceAngle(param_.fRotateAngle);
    fullAngle_ = Smear_Radians(param_.fRotateAngle);
    return POK;
  }

 protected:
  static constexpr int kTopLevel = 10;
  // The subject's largest share of the full angle, and also the value that EasedAngle starts from
  // at the edge.
  static constexpr float kFaintShare = 0.1f;
  // A smaller angle is treated as no movement, and no samples are gathered for it.
  static constexpr float kLeastAngle = 1e-5f;

  // Builds the table, scales the depth map to the image, then turns each depth into its level in
  // place. The table has to be ready before that last loop.
  Result PrepareLevels(Size size, ConstView<uint8_t> depth) {
    if (threshold_ != kLsNoThreshold) GradeDepths(depth, static_cast<int32_t>(threshold_));
    RETURN_IF_FAILED(LsMask_ResizeGray(depth, size, levels_));
    for (int y = 0; y < size.height; ++y) {
      for (uint8_t& level : std::span(levels_.row(y), size.width)) level = levelOfDepth_[level];
    }
    // A shorter side of 1080 gives an outer radius of 675 and an inner one of 405.
    const auto outerRadius = static_cast<float>(int64_t{std::min(size.width, size.height) >> 1} * 5 / 4);
    innerRadius_ = outerRadius * 3 / 5;
    return POK;
  }

  bool IsBackground(int x, int y) const { return currentMask_.at(x, y) > kMaskThreshold; }

  /// By the mask's value at a sample: for a pixel of the subject, then of the background. A table, as the kernel's
  /// hottest line.
  static constexpr auto sampleWeights_ = [] {
    std::array<std::array<uint8_t, 256>, 2> weights{};
    for (int value = 0; value < 256; ++value) {
      const bool background = value > kMaskThreshold;
      weights[0][value] = background ? 1 : 4;
      weights[1][value] = background ? 4 : 1;
    }
    return weights;
  }();

  // Level 0 stands still, 5 turns by half the angle and 10 by all of it.
  float BackgroundAngle(int x, int y) const { return fullAngle_ * levels_.at(x, y) / kTopLevel; }

  // With an inner radius of 405 the subject stands still up to 324, turns by 5% of the full angle
  // at 364.5 and by 10% from 405 on. An inner radius of 0 never reaches the division, as no radius
  // is below it.
  float SubjectAngle(float radius) const {
    const float calmRadius = innerRadius_ * 4 / 5, faint = kFaintShare * fullAngle_;
    if (radius <= calmRadius) return 0;
    return radius < innerRadius_ ? faint * (radius - calmRadius) / (innerRadius_ - calmRadius) : faint;
  }

  /// Adds samples to `sum`, those on the pixel's own side of the mask four times.
  auto Adder(auto& sum, bool background) const {
    // The bool picks the row: 0 for the subject, 1 for the background.
    const std::array<uint8_t, 256>& weightOf = sampleWeights_[background];
    // The adder holds `sum` by reference, so it must not outlive the pixel it was made for.
    return [this, &sum, &weightOf](int x, int y) { sum.add(x, y, weightOf[currentMask_.at(x, y)]); };
  }

  SpinParam param_{};
  float fullAngle_ = 0;

 private:
  void GradeDepths(ConstView<uint8_t> depth, int64_t threshold) {
    int farthest = 0;
    for (int y = 0; y < depth.height; ++y)
      farthest = std::max<int>(farthest, std::ranges::max(std::span(depth.row(y), depth.width)));
    // No depth lies above the threshold, so there is nothing to grade and the table stays as it
    // is.
    if (threshold > farthest) return;
    // Rounding up keeps the last level at 10. With threshold 100 and farthest 205 the step is 11,
    // and depth 205 gets 104 / 11 + 1 = 10; a step of 10 would give 11.
    const int64_t step = DivideRoundingUp(farthest - threshold, kTopLevel);
    for (int value = 0; value < 256; ++value) {
      // If threshold and farthest are equal the step is 0, but then no value reaches the division.
      // With 100 and 200, depths 101 to 110 are level 1 and 191 to 200 level 10.
      levelOfDepth_[value] = value <= threshold  ? 0
                             : value <= farthest ? (value - threshold - 1) / step + 1
                                                 : kTopLevel;
    }
  }

  float innerRadius_ = 0;
  LsMask levels_;
  std::array<uint8_t, 256> levelOfDepth_;
};

/// Eases the background's spin toward the subject's near their edge.
class LsSpinBlurCapture final : public LsGradedSpin {
 public:
  Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) override {
    return Prepare(image, mask, threshold, [&](Size size, ConstView<uint8_t> depth) -> Result {
      // The order matters at the end: the distance map reads currentMask_, so the erosion has to
      // come before it.
      RETURN_IF_FAILED(PrepareLevels(size, depth));
      RETURN_IF_FAILED(ErodeTwice(size, depth));
      return LsMask_DistanceMap(currentMask_, distances_);
    });
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
    const Size size = currentMask_.size();
    // Larger pictures are sampled more sparsely and eased over a wider band: size classes 0, 1 and
    // 2 give strides of 1, 2, 3 and ranges of 16, 32, 64.
    const int stride = Smear_SizeClass(size) + 1, easeRange = 16 << Smear_SizeClass(size);
    const auto gather = [&](int x, int y, auto& sum) {
      const Polar pixel(param_.center, x, y);
      const bool background = IsBackground(x, y);
      const float angle = background ? EasedAngle(x, y, easeRange) : SubjectAngle(pixel.radius);
      // The walk gets the stride and the adder, so each sample is weighed by the side of the mask
      // it falls on.
      if (angle >= kLeastAngle) Arc_Walk(size, x, y, pixel, angle, stride, Adder(sum, background));
    };
    return RunRowBands(size.height,
                       [&](RowRange rows) { Smear_Rows(LsYuv(*source), LsYuv(*destination), rows, gather); });
  }

 private:
  // Mixes linearly from the faint share to the background's own angle, which is reached at the end
  // of the range, so there is no step. At distance 4 of 16 and top level this is 0.25 + 0.75 * 0.1
  // = 0.325 of the full angle.
  float EasedAngle(int x, int y, int easeRange) const {
    const int distance = distances_.at(x, y);
    if (distance == 0 || distance > easeRange) return BackgroundAngle(x, y);
    const float share = static_cast<float>(distance) / easeRange;
    return BackgroundAngle(x, y) * share + kFaintShare * fullAngle_ * (1 - share);
  }

  LsMask distances_;
};

/// Without erosion or easing, on the calling thread.
class LsEffect51 final : public LsGradedSpin {
 public:
  Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) override {
    return Prepare(image, mask, threshold, [&](Size size, ConstView<uint8_t> depth) -> Result {
      RETURN_IF_FAILED(PrepareLevels(size, depth));
      // The threshold is applied at the depth map's own size, and the two-valued result is then
      // scaled to the image. The levels come from the unthresholded depth.
      RETURN_IF_FAILED(LsMask_ThresholdAbove(depth, threshold, workMask_));
      return LsMask_ResizeGray(workMask_, size, currentMask_);
    });
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
    const Size size = currentMask_.size();
    const int stride = Smear_SizeClass(size) + 1;
    // One call covers all the rows, so `gather` runs for one pixel after another.
    Smear_Rows(LsYuv(*source), LsYuv(*destination), {0, size.height}, [&](int x, int y, auto& sum) {
      const Polar pixel(param_.center, x, y);
      const bool background = IsBackground(x, y);
      const float angle = background ? BackgroundAngle(x, y) : SubjectAngle(pixel.radius);
      if (angle >= kLeastAngle) Arc_WalkMirrored(size, x, y, pixel, angle, stride, Adder(sum, background));
    });
    return POK;
  }
};

/// The whole picture, with a calm disc at the centre or else protected faces.
class LsSpinBlurEffect final : public LsEffect {
 public:
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.fRotateAngle = Arc_ReduceAngle(param_.fRotateAngle);
    return POK;
  }

  Result SetEffectQuality(int32_t quality) override {
    quality_ = quality;
    return POK;
  }

  Result SetFaces(std::span<const LsFace> faces) override {
    faces_ = LsFace_Copy(faces);
    return POK;
  }

  Result PrepareEffect(const PlaneImage* image, const PlaneImage*, uint32_t) override {
    RETURN_IF_FAILED(CheckImage(image));
    // Half the shorter side times 3/4: 405 for a side of 1080. Until this has run the radius is 0,
    // and DoEffect turns the whole picture by the outer angle.
    calmRadius_ = static_cast<float>(int64_t{std::min(image->i32Width, image->i32Height) >> 1} * 3 / 4);
    return POK;
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage*, const PlaneImage* destination) override {
    RETURN_IF_FAILED(CheckImages(source, destination));
    // The copy comes before the format test, so a packed destination holds the source even though
    // the call returns an error.
    RETURN_IF_FAILED(LsImage_Copy(*destination, *source));
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;

    const Size size = PlaneImage_Size(*source);
    // Quality 0 visits every step; all others use 2, 4 or 6 by size class.
    const int stride = quality_ == 0 ? 1 : 2 * (Smear_SizeClass(size) + 1);
    const LsFaceProtection protection(faces_);
    const float outerAngle = Smear_Radians(param_.fRotateAngle);
    // Where faces are protected, factorAt holds them still, and the disc need not be calm as well.
    // Otherwise its inside turns by a quarter of the angle.
    const float innerAngle = protection.isActive() ? outerAngle : outerAngle / 4;
    // With a calm radius of 405, mode 1 ends the inner disc at 162 and the other modes end it at
    // 324.
    const float outer = calmRadius_, inner = outer * (param_.radiusMode == 1 ? 2 : 4) / 5;
    // Between the two radii the angle grows linearly. Halfway from 162 to 405 it is the mean of a
    // quarter and the whole, 0.625 of the full angle. If both radii are 0, the first test answers
    // and nothing is divided.
    const auto angleAt = [=](float radius) {
      if (radius >= outer) return outerAngle;
      return radius < inner ? innerAngle
                            : (outerAngle * (radius - inner) + innerAngle * (outer - radius)) / (outer - inner);
    };
    const auto gather = [&](int x, int y, auto& sum) {
      const Polar pixel(param_.center, x, y);
      // The face factor scales the angle itself, so a protected pixel gets a shorter arc, not a
      // mixture of sharp and blurred.
      const float angle = angleAt(pixel.radius) * protection.factorAt(x, y);
      Arc_WalkMirrored(size, x, y, pixel, angle, stride, [&](int sampleX, int sampleY) { sum.add(sampleX, sampleY); });
    };
    return RunRowBands(size.height,
                       [&](RowRange rows) { Smear_Rows(LsYuv(*source), LsYuv(*destination), rows, gather); });
  }

 private:
  SpinEffectParam param_{};
  float calmRadius_ = 0;
  Vector<LsFace> faces_;
  int32_t quality_ = 2;  // 0 samples every pixel
};

}  // namespace

// LsEffect51 takes any type not named here.
Owned<LsEffect> LsEffect_CreateSpinBlur(int32_t type) {
  if (type == kLsSpinBlurCapture) return LsEffect_Make<LsSpinBlurCapture>();
  return type == kLsSpinBlurEffect ? LsEffect_Make<LsSpinBlurEffect>() : LsEffect_Make<LsEffect51>();
}

}  // namespace zeph
