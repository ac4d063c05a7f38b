// Smears the background toward an anchor, around one subject region whose head is protected.
#include "effects/toolkit/faces.h"
#include "effects/toolkit/smear.h"
#include "effects/types/effect_types.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

/// In pixels. Pairs are for any face, then for a small one near the anchor.
struct ZoomTuning {
  // Distance from the subject, inside the head box, up to which background is turned into subject.
  std::array<int, 2> headGrowth;
  int seamRadius;
  int easeRange;  // from the subject, over which the smear grows from half to its full length
  int stride;
  // Negative, so that the computed length stays at or below 1 for some way around the anchor and
  // that area remains sharp.
  std::array<float, 2> lengthAtAnchor;
};

// Indexed by Smear_SizeClass, from small pictures to large ones.
constexpr ZoomTuning kTuningBySize[] = {
    {{4, 4}, 6, 16, 1, {-8, -8}}, {{6, 10}, 20, 64, 2, {-16, -10}}, {{8, 16}, 32, 128, 3, {-32, -16}}};

// The tolerance is a fraction of the coordinates, not of the face: left 100 and right 200 accept
// an anchor from 80 to 240. Small means that the longer side is below 14.2% of the image's longer
// side.
bool IsSmallFaceNear(const Rect& face, Point anchor, Size image) {
  const auto isAround = [](double low, double high, int position) {
    return 0.8 * low <= position && position <= 1.2 * high;
  };
  // The subtraction is done in double, as the difference of two extreme coordinates would overflow
  // an int.
  const double side =
      std::max(static_cast<double>(face.right) - face.left, static_cast<double>(face.bottom) - face.top);
  return isAround(face.left, face.right, anchor.x) && isAround(face.top, face.bottom, anchor.y) &&
         side / std::max(image.width, image.height) < 0.142;
}

/// The head with its hair: twice the face's width, and further toward the crown than toward the chin.
Rect HeadBox(const LsFace& face) {
  // Applies the face's scale and widens to 64 bits, so the sums below cannot overflow before the
  // final cast.
  const auto scaled = [&](int64_t value) {
    return int64_t{SaturateCast<int32_t>(face.fScale * static_cast<float>(value))};
  };
  const Rect& box = face.rcFace;
  const int64_t x = scaled((int64_t{box.left} + box.right) / 2), y = scaled((int64_t{box.top} + box.bottom) / 2);
  const int64_t width = scaled(int64_t{box.right} - box.left), height = scaled(int64_t{box.bottom} - box.top);
  const auto reaching = [&](int64_t left, int64_t up, int64_t right, int64_t down) {
    // Right and bottom are exclusive, hence the added 1. An upright face from 100 to 200 both ways
    // at scale 1 gives 50 to 251 across and 0 to 217 down.
    return Rect{SaturateCast<int32_t>(x - left), SaturateCast<int32_t>(y - up), SaturateCast<int32_t>(x + right + 1),
                SaturateCast<int32_t>(y + down + 1)};
  };
  switch (face.nFaceOrientation) {
    case kLsHeadUp:
      return reaching(width, 3 * height / 2, width, 2 * height / 3);
    case kLsHeadLeft:
      return reaching(3 * width / 2, height, 2 * width / 3, height);
    case kLsHeadRight:
      return reaching(2 * width / 3, height, 3 * width / 2, height);
    case kLsHeadDown:
      return reaching(width, 2 * height / 3, width, 3 * height / 2);
    default:
      // An unknown orientation gives an empty box, so the head gets no extra protection.
      return {};
  }
}

class LsZoomBlurCapture final : public LsEffect {
 public:
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    // The size is the smear's length at half the diagonal from the anchor. At 1 the smear is
    // skipped from there inward.
    if (param_.nBlurSize == 0) param_.nBlurSize = 1;
    return POK;
  }

  Result SetFaces(std::span<const LsFace> faces) override {
    faces_ = LsFace_Copy(faces);
    return POK;
  }

  // The anchor and the faces take part here, so SetEffectParam and SetFaces must come before this.
  // The region is chosen before the erosion, both at the depth map's size.
  Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold) override {
    return Prepare(image, mask, threshold, [&](Size size, ConstView<uint8_t> depth) -> Result {
      RETURN_IF_FAILED(LsMask_ThresholdAbove(depth, threshold, workMask_));
      RETURN_IF_FAILED(SelectSubject(size));
      RETURN_IF_FAILED(LsMask_Erode3x3(workMask_, erodedMask_));
      return DeriveMaps(erodedMask_, size);
    });
  }

  // The given mask is used as it comes, without choosing a region or eroding it.
  Result PrepareMask(const PlaneImage* image, const PlaneImage* mask, bool invert) override {
    return Prepare(image, mask, kLsNoThreshold, [&](Size size, ConstView<uint8_t> given) -> Result {
      RETURN_IF_FAILED(invert ? LsMask_ThresholdBelow(given, 1, workMask_)
                              : LsMask_ThresholdAbove(given, 254, workMask_));
      return DeriveMaps(workMask_, size);
    });
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
    RETURN_IF_FAILED(SmearBackground(LsYuv(*source), LsYuv(*destination)));
    // Only the luma plane is softened, and only after the smear, whose edge it hides.
    return SoftenSeam(PlaneImage_Plane(*destination, 0));
  }

 private:
  // The size comes from currentMask_, so this may be used only once that mask has been loaded.
  const ZoomTuning& Tuning() const { return kTuningBySize[Smear_SizeClass(currentMask_.size())]; }

  Result SelectSubject(Size image) {
    const int side = std::min(workMask_.width, workMask_.height);
    // The area limit is a square of a sixth of the shorter side, at least 20: a side of 180 gives
    // 900 pixels, one of 100 gives 400.
    const int64_t smallSide = std::max(side / 6, 20);
    const int areaLimit = SaturateCast<int>(smallSide * smallSide);
    // The anchor is given in image pixels, but the regions are those of the smaller or larger
    // depth map. With widths of 1920 and 240, x 960 becomes 120.
    const float scale = static_cast<float>(workMask_.width) / image.width;  // for y too
    const Point anchor{SaturateCast<int>(scale * param_.ptAnchor.x), SaturateCast<int>(scale * param_.ptAnchor.y)};
    // With several faces every region that is large enough may be a person, so only small ones are
    // dropped.
    return faces_.size() > 1 ? LsMask_DropSmallRegions(workMask_, anchor, side / 4, areaLimit, 8)
                             : LsMask_KeepMainRegion(workMask_, anchor, areaLimit, 8);
  }

  Result DeriveMaps(ConstView<uint8_t> mask, Size size) {
    RETURN_IF_FAILED(LsMask_ResizeGray(mask, size, currentMask_));
    // This map steers the growth below. Growing moves the subject's edge, so the map is then made
    // again for the smear.
    RETURN_IF_FAILED(LsMask_DistanceMap(currentMask_, distances_));
    smallFaceNearAnchor_ = !faces_.empty() && IsSmallFaceNear(faces_[0].rcFace, param_.ptAnchor, size);
    if (!faces_.empty()) {
      GrowSubject(Rect_Clip(HeadBox(faces_[0]), size), Tuning().headGrowth[smallFaceNearAnchor_]);
      RETURN_IF_FAILED(LsMask_DistanceMap(currentMask_, distances_));
    }
    RETURN_IF_FAILED(LsMask_Fit(transitionMask_, size));
    // The mean turns the mask's hard edge into a ramp, from which SoftenSeam reads how near the
    // middle of the seam a pixel is.
    return ImgPlane_BoxMeanU8(pool_.get(), currentMask_, transitionMask_, Tuning().seamRadius);
  }

  void GrowSubject(const Rect& area, int growth) {
    const View<uint8_t> mask = currentMask_.crop(area);
    // Subject is 0 in the mask. With a growth of 6, distances up to 6 become subject and larger
    // ones keep their value. Both planes are cropped to the same area, so the values match pixel
    // by pixel.
    const auto grown = [growth](uint8_t value, uint8_t distance) { return distance <= growth ? 0 : value; };
    Pointwise_Apply(nullptr, mask.size(), mask, grown, mask, distances_.crop(area));
  }

  /// Samples weigh their distance from the subject, so its colours never enter.
  Result SmearBackground(const LsYuv& source, const LsYuv& destination) const {
    const ConstView<uint8_t> mask = currentMask_, distances = distances_;
    const ZoomTuning tuning = Tuning();
    const int threshold = threshold_ == kLsNoThreshold ? kMaskThreshold : static_cast<int32_t>(threshold_);
    const float diagonal = Smear_Diagonal(mask.size()), base = tuning.lengthAtAnchor[smallFaceNearAnchor_];
    // The length rises linearly from `base` at the anchor to nBlurSize at half the diagonal. With
    // a diagonal of 2000, a base of -16 and a size of 84 the slope is 0.1, and the smear sets in
    // beyond a radius of 170.
    const float slope = (param_.nBlurSize - base) / (diagonal / 2);

    const auto gather = [=, anchor = param_.ptAnchor](int x, int y, auto& sum) {
      if (mask.at(x, y) <= threshold) return;
      const Polar pixel(anchor, x, y);
      float length = slope * pixel.radius + base;
      // The base is negative, so a pixel on the anchor leaves here and the divisions by its radius
      // below never see 0.
      if (length <= 1) return;
      const int distance = distances.at(x, y);
      // With a range of 64, distance 32 gives 0.75 of the length and distance 64 all of it, where
      // the easing ends without a step.
      if (distance > 0 && distance <= tuning.easeRange) length *= 0.5f * distance / tuning.easeRange + 0.5f;

      // The limit to one diagonal bounds the loop even for a huge blur size.
      const int reach = SaturateCast<int>(std::min(length, diagonal) + 0.5f);
      const float unitX = pixel.dx / pixel.radius, unitY = pixel.dy / pixel.radius;
      const auto addBackground = [&](int sampleX, int sampleY) {
        if (mask.at(sampleX, sampleY) > threshold) sum.add(sampleX, sampleY, distances.at(sampleX, sampleY));
      };
      // An upper bound for the number of samples: a reach of 10 at stride 3 takes 4, at 0, 3, 6
      // and 9.
      const int64_t steps = reach / tuning.stride + 1;
      // The whole path is tested once, and the answer reaches the loop as a compile-time constant,
      // so a path that stays inside needs no test per sample.
      Smear_WalkChecked(Smear_StaysInside(mask.size(), x, y, pixel, static_cast<float>(reach), steps),
                        [&](auto checked) {
                          constexpr bool kChecked = decltype(checked)::value;
                          for (int travelled = 0; travelled < reach; travelled += tuning.stride) {
                            // The walk stops at the anchor. The remaining steps sample it again
                            // and do not run on to the other side.
                            const float radius = std::max(pixel.radius - travelled, 0.0f);
                            Smear_Sample<kChecked>(mask.size(), unitX * radius + pixel.centreX,
                                                   unitY * radius + pixel.centreY, addBackground);
                          }
                        });
    };
    return RunRowBands(mask.height, [&](RowRange rows) { Smear_Rows(source, destination, rows, gather); });
  }

  /// The local mean takes over toward the middle of the seam.
  Result SoftenSeam(View<uint8_t> luma) {
    RETURN_IF_FAILED(LsMask_Fit(smoothedLuma_, luma.size()));
    // The mean goes to a plane of its own, so it is complete before any luma is changed.
    RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool_.get(), luma, smoothedLuma_, kSeamRadius));
    const auto soften = [](int sharp, int smooth, int position) {
      // Full smoothing lies at position 128, and none at 0 or 255; without the special case 255
      // would still get a share of 1. At position 64, a sharp 200 and a smooth 100 give 150.
      const int share = position == 255 ? 0 : std::min(position, 256 - position);
      return ((128 - share) * sharp + share * smooth) >> 7;
    };
    Pointwise_Apply(pool_.get(), luma.size(), luma, soften, luma, smoothedLuma_.view(), transitionMask_.view());
    return POK;
  }

  ZoomParam param_{};
  Vector<LsFace> faces_;
  // Set by DeriveMaps; as an index it picks the second value of the pairs in ZoomTuning.
  bool smallFaceNearAnchor_ = false;
  LsMask distances_;
  Plane<uint8_t> smoothedLuma_;
};

}  // namespace

Owned<LsEffect> LsEffect_CreateZoomCapture() { return LsEffect_Make<LsZoomBlurCapture>(); }

}  // namespace zeph
