// Numbered frames, each the source warped a step further and lightened onto a base. A caller who feeds each output back
// as the next base draws light trails.
#include "effects/toolkit/smear.h"
#include "effects/types/effect_types.h"

namespace zeph {
namespace {

constexpr int kMargin = 4;  // no sample comes from this frame

struct Position {
  float x, y;
};

/// From an output pixel to the source.
struct Affine {
  Position operator()(int x, int y) const { return {a * x + b * y + c, d * x + e * y + f}; }

  float a, b, c, d, e, f;
};

// The constant terms keep the centre in place. The scale runs from output to source, so above 1 it
// shrinks the picture: centre (100, 50), angle 0 and scale 2 send pixel (110, 50) to (120, 50).
Affine TurnAndScale(Point centre, float angle, float scale) {
  const float cosine = scale * std::cos(angle), sine = scale * std::sin(angle), x = centre.x, y = centre.y;
  return {cosine, -sine, x - cosine * x + sine * y, sine, cosine, y - sine * x - cosine * y};
}

// Works in 1/256 pixel and reads a block of two by two, even where a weight is 0, so x + 1 and y +
// 1 must lie in the plane. The two weightings by 256 explain the shift by 16: values 100 and 200
// with right at 64 and down at 0 give 125.
int SampleBilinear(ConstView<uint8_t> plane, Position at) {
  const int64_t fineX = SaturateCast<int64_t>(256 * at.x + 0.5f), fineY = SaturateCast<int64_t>(256 * at.y + 0.5f);
  const int x = static_cast<int>(fineX >> 8), y = static_cast<int>(fineY >> 8), right = fineX & 255, down = fineY & 255;
  const auto across = [&](int row) { return (256 - right) * plane.at(x, row) + right * plane.at(x + 1, row); };
  return ((256 - down) * across(y) + down * across(y + 1)) >> 16;
}

// Borrows its images and mask for one RenderFrame call. When Draw receives it, the output already
// holds the base.
struct Frame {
  const PlaneImage& source;
  ConstView<uint8_t> mask;
  int threshold;
  float step;  // the frame's number, from 1
  const PlaneImage& output;
};

class LsSequenceEffect : public LsEffect {
 public:
  /// 1 takes the nearest sample; any other value interpolates.
  Result SetEffectQuality(int32_t quality) override {
    nearest_ = quality == 1;
    return POK;
  }

  Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) override {
    // The base class has to go first, as the distance map is made from the currentMask_ of that
    // preparation.
    RETURN_IF_FAILED(LsEffect::PrepareEffect(image, mask, threshold));
    return Prepare(image, mask, threshold,
                   [&](Size, ConstView<uint8_t>) { return LsMask_DistanceMap(currentMask_, distances_); });
  }

  Result SetGuideImage(const PlaneImage* image, const PlaneImage* guide) override {
    // The base class comes first because CutOutSubject walks guide_.
    RETURN_IF_FAILED(LsEffect::SetGuideImage(image, guide));
    RETURN_IF_FAILED(CheckImages(image, image));
    RETURN_IF_FAILED(LsImage_AllocLike(*image, cutOut_));
    CutOutSubject(*image);
    return POK;
  }

  Result RenderFrame(const PlaneImage* source, const PlaneImage* mask, int32_t index, const PlaneImage* base,
                     const PlaneImage* output) override {
    if (!source || !mask || !base || !output) return PERR_INVALID_ARG;
    // Indices count from 0: with 5 frames, 0 to 4 are drawn and 5 is refused.
    if (index >= FrameCount()) return PERR_BAD_STATE;
    RETURN_IF_FAILED(CheckImages(source, base));
    RETURN_IF_FAILED(CheckImages(source, output));
    // A frame can also be drawn without preparation. It then goes by the caller's mask and
    // threshold_, with neither edge clearance nor seam smoothing, since the maps for those come
    // from PrepareEffect.
    const bool prepared = !currentMask_.empty();
    const Frame frame{*source, prepared ? ConstView<uint8_t>(currentMask_) : LsMask_View(mask),
                      prepared ? kMaskThreshold : static_cast<int32_t>(threshold_), static_cast<float>(index) + 1,
                      *output};
    const Size size = PlaneImage_Size(*source);
    // The mask and the guide are read at image coordinates, so neither may differ in size from the
    // source.
    if (frame.mask.size() != size || (!guide_.empty() && guide_.size() != size)) return PERR_INVALID_ARG;

    // The base must be in place before Draw, because Lighten compares each sample with what the
    // output holds.
    RETURN_IF_FAILED(LsImage_Copy(*output, *base));
    RETURN_IF_FAILED(Draw(frame));
    return prepared ? LsImage_SmoothSeam(pool_.get(), *output, *base, transitionMask_, kSeamRadius) : Result{POK};
  }

 protected:
  virtual int32_t FrameCount() const = 0;
  virtual Result Draw(const Frame& frame) const = 0;

  /// Nothing next to the subject's edge is drawn out.
  Result DrawAffine(const Frame& frame, const Affine& warp) const {
    // Without preparation the clearance is 0, so that the missing distance map is not read.
    // Otherwise a width of 1999 gives 16 and one of 2000 gives 32.
    return Lighten(frame, warp, currentMask_.empty() ? 0 : frame.mask.width < 2000 ? 16 : 32);
  }

  template <typename Warp>
  Result Lighten(const Frame& frame, const Warp& warp, int edgeClearance) const {
    // Goes through the output pixels and asks the warp where each comes from, so the warped
    // picture has no holes. The pixel must be in the mask, and its sample must pass IsEligible.
    return RunRowBands(frame.mask.height, [&](RowRange rows) {
      const LsYuv from(frame.source), to(frame.output);
      for (int y = rows.begin; y < rows.end; ++y) {
        for (int x = 0; x < frame.mask.width; ++x) {
          if (frame.mask.at(x, y) <= frame.threshold) continue;
          const Position at = warp(x, y);
          const Point sample{SaturateCast<int>(at.x), SaturateCast<int>(at.y)};
          if (!IsEligible(frame, sample, edgeClearance)) continue;
          // A packed image takes the single pixel at `sample`, whatever the quality setting.
          if (LsImage_IsPacked(frame.source.u32Format)) {
            LightenPacked(from.luma.as<Pixel3>().at(sample.x, sample.y), to.luma.as<Pixel3>().at(x, y));
            continue;
          }
          const int luma = nearest_ ? from.luma.at(sample.x, sample.y) : SampleBilinear(from.luma, at);
          // Only a brighter sample is written, so a trail already on the base survives later
          // frames.
          if (luma <= to.luma.at(x, y)) continue;
          to.luma.at(x, y) = static_cast<uint8_t>(luma);
          // The colour changes only along with the luma, and is taken from one pixel even when the
          // luma was interpolated.
          if (to.leadsPair(x, y)) to.pairAt(x, y) = from.pairAt(sample.x, sample.y);
        }
      }
    });
  }

 private:
  static void LightenPacked(const Pixel3& sample, Pixel3& pixel) {
    // The channels compete separately, so the result can mix two colours: (200, 10, 10) over (20,
    // 90, 20) gives (200, 90, 20).
    for (int channel = 0; channel < 3; ++channel) pixel[channel] = std::max(pixel[channel], sample[channel]);
  }

  bool IsEligible(const Frame& frame, Point at, int edgeClearance) const {
    // The frame also leaves room for the right and lower neighbours that SampleBilinear reads.
    // Tests further down index by this position, so this one has to be first.
    if (at.x < kMargin || at.y < kMargin || at.x >= frame.mask.width - kMargin || at.y >= frame.mask.height - kMargin)
      return false;
    // A guide replaces the tests below: with one set, neither the mask nor the clearance counts at
    // the sample.
    if (!guide_.empty()) return guide_.at(at.x, at.y) != 0;
    if (frame.mask.at(at.x, at.y) <= frame.threshold) return false;
    // With a clearance of 16, distances from 1 to 15 are refused, while 0 passes. The test for no
    // clearance comes first, as distances_ may not exist then.
    return edgeClearance == 0 || distances_.at(at.x, at.y) == 0 || distances_.at(at.x, at.y) >= edgeClearance;
  }

  void CutOutSubject(const PlaneImage& image) {
    const LsYuv from(image), to(cutOut_);
    for (int y = 0; y < guide_.height; ++y) {
      for (int x = 0; x < guide_.width; ++x) {
        // At a width of 100 this keeps columns 4 to 94.
        const bool kept =
            std::min({x, y, guide_.width - 2 - x, guide_.height - 2 - y}) >= kMargin && guide_.at(x, y) != 0;
        if (LsImage_IsPacked(image.u32Format)) {
          to.luma.as<Pixel3>().at(x, y) = kept ? from.luma.as<Pixel3>().at(x, y) : Pixel3{};
          continue;
        }
        to.luma.at(x, y) = kept ? from.luma.at(x, y) : 0;
        // A kept pixel writes its pair even when it does not lead it; a cut one writes only as the
        // leader. Chroma of 128 is neutral, which with luma 0 makes black.
        if (kept || to.leadsPair(x, y)) to.pairAt(x, y) = kept ? from.pairAt(x, y) : Pixel2{128, 128};
      }
    }
  }

  bool nearest_ = false;
  LsMask distances_;
  OwnedImage cutOut_;  // the guide's area of the image, on black; no frame reads it
};

class LsRotateZoomSequence final : public LsSequenceEffect {
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.scale = Clamp(param_.scale, 0.95f, 1.05f);
    return POK;
  }

  int32_t FrameCount() const override { return param_.frameCount; }

  Result Draw(const Frame& frame) const override {
    // The warp runs from output to source, so the scale is inverted, then compounded by frame:
    // 1.05 at step 2 gives about 0.907. After a successful SetEffectParam the scale is at least
    // 0.95, and the guard against a tiny divisor does not apply.
    const float scale = std::pow(param_.scale < 0.001f ? 1000 : 1 / param_.scale, frame.step);
    return DrawAffine(frame, TurnAndScale(param_.center, Smear_Radians(param_.angleStep * frame.step), scale));
  }

  RotateZoomParam param_{};
};

/// Shifts.
class LsEffect2 final : public LsSequenceEffect {
  Result SetEffectParam(const void* record) override { return ReadParam(record, param_); }

  int32_t FrameCount() const override { return param_.frameCount; }

  Result Draw(const Frame& frame) const override {
    // The offset points back to the source, hence the minus on x. Rows count downward, so y takes
    // a plus: a shift of 10 a quarter turn round reads 20 rows lower at step 2, and the picture
    // moves up.
    const float direction = Smear_Radians(param_.direction), distance = param_.shift * frame.step;
    return DrawAffine(frame, {1, 0, -distance * std::cos(direction), 0, 1, distance * std::sin(direction)});
  }

  ShiftParam param_{};
};

/// Turns along spirals, on which the radius changes with the angle.
class LsEffect3 final : public LsSequenceEffect {
  /// A pixel's spiral, by its radius at angle 0, and the pixel's angle on it.
  struct SpiralPoint {
    float startRadius, angle;
  };

  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    // The sign opposes that of the turn, so a positive factor draws samples from nearer the centre
    // whichever way the picture turns. A factor of 0.5 gives 50 pixels per radian, so a turn of
    // 0.2 changes the radius by 10.
    growth_ = param_.spiralFactor * (param_.angleStep > 1e-6f ? -100 : 100);
    // The field was computed with the old growth_. A spiral therefore needs PrepareEffect after
    // every change of parameters.
    field_.reset();
    return POK;
  }

  Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) override {
    // Reset first, so that a preparation that fails leaves no field from an earlier image.
    field_.reset();
    RETURN_IF_FAILED(LsSequenceEffect::PrepareEffect(image, mask, threshold));
    // A plain turn is drawn as an affine warp and reads no field; without frames there is nothing
    // to draw.
    if (!IsSpiral() || param_.frameCount < 1) return POK;
    RETURN_IF_FAILED(field_.allocate(currentMask_.size()));
    return RunRowBands(field_.height, [&](RowRange rows) {
      for (int y = rows.begin; y < rows.end; ++y) {
        for (int x = 0; x < field_.width; ++x) {
          const Polar pixel(param_.center, x, y);
          const float angle = std::atan2(pixel.dy, pixel.dx);
          field_.at(x, y) = {pixel.radius - angle * growth_, angle};
        }
      }
    });
  }

  int32_t FrameCount() const override { return param_.frameCount; }

  Result Draw(const Frame& frame) const override {
    const float turn = Smear_Radians(param_.angleStep * frame.step);
    if (!IsSpiral()) return DrawAffine(frame, TurnAndScale(param_.center, turn, 1));
    // This also catches a spiral that has not been prepared since its parameters were set, unlike
    // the affine frames, which can do without.
    if (field_.size() != frame.mask.size()) return PERR_BAD_STATE;
    if (LsImage_IsPacked(frame.source.u32Format)) return PERR_UNSUPPORTED;
    const auto alongSpiral = [&](int x, int y) -> Position {
      // The position lies outside the margin, so IsEligible refuses it and the centre keeps the
      // base.
      if (Point{x, y} == param_.center) return {-1, -1};  // it lies on no spiral
      // The angle may pass pi without being wrapped. startRadius was derived from the same angle,
      // so the result is the pixel's own radius plus turn * growth_.
      const float angle = field_.at(x, y).angle + turn, radius = field_.at(x, y).startRadius + angle * growth_;
      return {radius * std::cos(angle) + param_.center.x, radius * std::sin(angle) + param_.center.y};
    };
    return Lighten(frame, alongSpiral, 0);
  }

  bool IsSpiral() const { return std::abs(growth_) >= 1e-4f; }

  SpiralParam param_{};
  float growth_ = 0;  // pixels per radian
  Plane<SpiralPoint> field_;
};

}  // namespace

// The last class takes every type that is neither of the two named, so the caller has to pass a
// type of this family.
Owned<LsEffect> LsEffect_CreateSequence(int32_t type) {
  if (type == kLsRotateZoomSequence) return LsEffect_Make<LsRotateZoomSequence>();
  return type == kLsShiftSequence ? LsEffect_Make<LsEffect2>() : LsEffect_Make<LsEffect3>();
}

}  // namespace zeph
