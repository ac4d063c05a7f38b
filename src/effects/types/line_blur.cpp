// Motion blur of the masked area along rows or columns, to which the subject contributes nothing.
#include "effects/toolkit/faces.h"
#include "effects/toolkit/smear.h"
#include "effects/types/effect_types.h"

namespace zeph {
namespace {

// These are the values of param_.orientation that CheckOrientation accepts; it refuses the rest.
constexpr int32_t kAlongRows = 0, kAlongColumns = 90;
constexpr int kBands = 4;

/// From the start of a line, modulo 2^32: luma and both chroma bytes times the mask, and the mask.
using LineSum = std::array<uint32_t, 4>;

// Each entry adds its own pixel to the entry one step earlier, so the area must hold whole lines
// from their first pixel. Luma 10, 20, 90 under mask 255, 255, 0 gives luma sums of 2550, 7650,
// 7650 and mask sums of 255, 510, 510.
void LsImage_LineSums(const LsYuv& image, ConstView<uint8_t> mask, Point step, const Rect& area, View<LineSum> sums) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const LineSum before = x >= step.x && y >= step.y ? sums.at(x - step.x, y - step.y) : LineSum{};
      const uint32_t weight = mask.at(x, y);
      const Pixel2 pair = image.pairAt(x, y);
      sums.at(x, y) = {before[0] + weight * image.luma.at(x, y), before[1] + weight * pair[0],
                       before[2] + weight * pair[1], before[3] + weight};
    }
  }
}

/// The window runs from just after `reach` before the pixel to `reach` after it.
void AverageWindows(ConstView<LineSum> sums, ConstView<uint8_t> mask, Point reach, RowRange rows, const LsYuv& output) {
  // A mean takes two lookups however wide the window is. Pixels that are skipped here keep what
  // the output already held.
  for (int y = rows.begin; y < rows.end; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const LineSum& from = sums.at(std::max(x - reach.x, 0), std::max(y - reach.y, 0));
      const LineSum& to = sums.at(std::min(x + reach.x, mask.width - 1), std::min(y + reach.y, mask.height - 1));
      // With a reach of 0 both lookups hit the same entry, so the weight is 0 and nothing is
      // written or divided.
      const uint32_t weight = to[3] - from[3];
      if (mask.at(x, y) == 0 || weight == 0) continue;
      // Unsigned subtraction undoes a wrap of the running sums. From 4294967000 to 704 the
      // difference is 1000, which over a weight of 10 gives 100.
      const auto mean = [&](int channel) { return SaturateCast<uint8_t>((to[channel] - from[channel]) / weight); };
      output.luma.at(x, y) = mean(0);
      if (x % 2 == 0 && output.hasOwnPair(x, y)) output.pairAt(x, y) = {mean(1), mean(2)};
    }
  }
}

Result LsImage_MaskedLineBlur(TaskPool* pool, const PlaneImage& image, ConstView<uint8_t> mask,
                              const PlaneImage& output, const LineBlurParam& param) {
  Plane<LineSum> sums;
  RETURN_IF_FAILED(sums.allocate(mask.size()));
  const bool alongRows = param.orientation == kAlongRows;
  const Point step{alongRows, !alongRows};
  // The bands split the lines, not the pixels along them, so a running sum stays inside one band.
  RETURN_IF_FAILED(RunBands(pool, kBands, alongRows ? mask.height : mask.width, [&](RowRange lines) {
    const Rect area =
        alongRows ? Rect{0, lines.begin, mask.width, lines.end} : Rect{lines.begin, 0, lines.end, mask.height};
    LsImage_LineSums(LsYuv(image), mask, step, area, sums);
  }));

  // On a diagonal of 2000, level 100 gives 250 and so a reach of 125, which makes a window of 250
  // pixels. The reach follows the mask's size, so at half size it halves too and covers the same
  // part of the picture.
  const int reach = SaturateCast<int>(0.5f * Smear_Diagonal(mask.size()) * param.level / 400) / 2;
  const auto average = [&](RowRange rows) {
    AverageWindows(sums, mask, {step.x * reach, step.y * reach}, rows, LsYuv(output));
  };
  // These bands are rows in both directions. For a blur along columns their windows read sums from
  // several bands of the first pass, which therefore has to be finished.
  return RunBands(pool, kBands, mask.height, average, 2);
}

/// At full size.
class LsEffect61 : public LsEffect {
 public:
  // The level is brought into range, but a wrong orientation is only reported and stays in param_.
  // That is why DoEffect checks it again.
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.level = Clamp(param_.level, 0, 100);
    return CheckOrientation();
  }

  Result SetFaces(std::span<const LsFace> faces) override {
    faces_ = LsFace_Copy(faces);
    return POK;
  }

  // This family is prepared through PrepareMask alone.
  Result PrepareEffect(const PlaneImage*, const PlaneImage*, uint32_t) override { return PERR_UNSUPPORTED; }

  // PrepareWorkSize gets the mask as it was given, not currentMask_, so that a subclass can scale
  // it to a size of its own.
  Result PrepareMask(const PlaneImage* image, const PlaneImage* mask, bool invert) override {
    return Prepare(image, mask, kLsNoThreshold, [&](Size size, ConstView<uint8_t> given) -> Result {
      RETURN_IF_FAILED(LoadMask(given, size, invert, currentMask_));
      return PrepareWorkSize(*image, given, invert);
    });
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(CheckOrientation());
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    // This comes before the format test, so at level 0 a packed image succeeds as well.
    if (param_.level == 0) return POK;
    if (LsImage_IsPacked(source->u32Format)) return PERR_UNSUPPORTED;
    RETURN_IF_FAILED(Blur(*source, *destination));
    // The blend works on what Blur left in the destination, so it has to come last. It uses the
    // full-size mask even when the blur ran at half size.
    LsImage_BlendByMask(pool_.get(), *source, *destination, currentMask_);
    return POK;
  }

 protected:
  static Result LoadMask(ConstView<uint8_t> given, Size size, bool invert, LsMask& mask) {
    RETURN_IF_FAILED(LsMask_ResizeGray(given, size, mask));
    if (invert) LsMask_Invert(mask);
    return POK;
  }

  // A hook for a subclass that works at another size. It runs after currentMask_ has been loaded.
  virtual Result PrepareWorkSize(const PlaneImage&, ConstView<uint8_t>, bool) { return POK; }

  virtual Result Blur(const PlaneImage& source, const PlaneImage& destination) {
    return LsImage_MaskedLineBlur(pool_.get(), source, currentMask_, destination, param_);
  }

  LineBlurParam param_{};

 private:
  Result CheckOrientation() const {
    return param_.orientation == kAlongRows || param_.orientation == kAlongColumns ? POK : PERR_INVALID_ARG;
  }

  Vector<LsFace> faces_;  // kept, but not used
};

/// At half size. It blurs the image that it was prepared with.
class LsMaskedBoxBlur final : public LsEffect61 {
  Result PrepareWorkSize(const PlaneImage& image, ConstView<uint8_t> mask, bool invert) override {
    // Dropping the old image first keeps a failed preparation from leaving the previous picture to
    // be blurred.
    halfImage_.reset();
    // Other formats still prepare with success, but without a half image. The format test in Blur,
    // or the packed test in DoEffect, then decides.
    if (!PixelFormat_IsSemiPlanar420(image.u32Format)) return POK;
    // A shorter side of 4 leaves at least 2 pixels after halving.
    if (!PlaneImage_IsValid(image) || std::min(image.i32Width, image.i32Height) < 4) return PERR_INVALID_ARG;
    RETURN_IF_FAILED(LsImage_Alloc(nullptr, {image.i32Width / 2, image.i32Height / 2}, image.u32Format, halfImage_));
    RETURN_IF_FAILED(LsImage_ResizeSemiPlanar(image, halfImage_));
    return LoadMask(mask, PlaneImage_Size(halfImage_), invert, halfMask_);
  }

  // The source serves only for the format check here; its pixels come from halfImage_, so a new
  // picture needs a new PrepareMask.
  Result Blur(const PlaneImage& source, const PlaneImage& destination) override {
    if (halfImage_.u32Format != source.u32Format) return PERR_INVALID_ARG;
    RETURN_IF_FAILED(LsImage_AllocLike(halfImage_, halfBlurred_));
    // The blur leaves some pixels unwritten, those of the subject among them. The copy gives them
    // their values before the whole image is enlarged.
    RETURN_IF_FAILED(LsImage_Copy(halfBlurred_, halfImage_));
    RETURN_IF_FAILED(LsImage_MaskedLineBlur(pool_.get(), halfImage_, halfMask_, halfBlurred_, param_));
    return LsImage_ResizeSemiPlanar(halfBlurred_, destination);
  }

  OwnedImage halfImage_, halfBlurred_;
  LsMask halfMask_;
};

}  // namespace

// Any type but kLsLineBlur gets the half-size class, so the caller has to pass a type of this
// family.
Owned<LsEffect> LsEffect_CreateLineBlur(int32_t type) {
  return type == kLsLineBlur ? LsEffect_Make<LsEffect61>() : LsEffect_Make<LsMaskedBoxBlur>();
}

}  // namespace zeph
