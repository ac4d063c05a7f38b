// The base of all effects. effect_engine.h gives the result codes; an operation that a type lacks is PERR_UNSUPPORTED.
#pragma once

#include <span>

#include "base/bands.h"
#include "effects/effect_params.h"
#include "effects/toolkit/images.h"
#include "effects/toolkit/masks.h"

namespace zeph {

class LsEffect {
 public:
  virtual ~LsEffect() = default;

  virtual Result SetEffectParam(const void*) { return PERR_UNSUPPORTED; }
  virtual Result SetEffectQuality(int32_t) { return PERR_UNSUPPORTED; }
  virtual Result SetFaces(std::span<const LsFace>) { return PERR_UNSUPPORTED; }

  /// By default the thresholded mask, eroded twice, becomes the current mask, and what the second erosion took becomes
  /// the seam.
  virtual Result PrepareEffect(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold);

  /// Prepares from a finished mask, or from its inverse.
  virtual Result PrepareMask(const PlaneImage* /*image*/, const PlaneImage* /*mask*/, bool /*invert*/) {
    return PERR_UNSUPPORTED;
  }

  /// Keeps the GRAY `guide` at the size of `image`.
  virtual Result SetGuideImage(const PlaneImage* image, const PlaneImage* guide);

  virtual Result DoEffect(const PlaneImage* /*source*/, const PlaneImage* /*mask*/, const PlaneImage* /*destination*/) {
    return PERR_UNSUPPORTED;
  }

  /// Frame `index` of a sequence, drawn onto a copy of `base`, which is then overwritten. PERR_BAD_STATE past the end.
  virtual Result RenderFrame(const PlaneImage* /*source*/, const PlaneImage* /*mask*/, int32_t /*index*/,
                             const PlaneImage* /*base*/, const PlaneImage* /*output*/) {
    return PERR_UNSUPPORTED;
  }

 protected:
  /// A prepared mask counts as set above this value: resizing has made its edge soft.
  static constexpr int kMaskThreshold = 10;
  static constexpr int kSeamRadius = 2;

  template <typename Param>
  static Result ReadParam(const void* record, Param& param) {
    if (!record) return PERR_INVALID_ARG;
    PMemCpy(&param, record, sizeof param);
    return POK;
  }

  static Result CheckImage(const PlaneImage* image);

  /// The checks that every render starts with.
  static Result CheckImages(const PlaneImage* source, const PlaneImage* destination);

  /// Checks a preparation's arguments, then runs steps(imageSize, maskPixels). After a failure the effect is
  /// unprepared.
  template <typename Steps>
  Result Prepare(const PlaneImage* image, const PlaneImage* mask, uint32_t threshold, const Steps& steps) {
    RETURN_IF_FAILED(CheckImage(image));
    if (LsMask_View(mask).empty()) return PERR_INVALID_ARG;
    threshold_ = threshold;
    const Result result = CatchAsResult([&] { return steps(PlaneImage_Size(*image), LsMask_View(mask)); });
    if (result != POK) currentMask_.reset();
    return result;
  }

  /// Leaves the thresholded mask eroded once in erodedMask_, twice in workMask_, and that at `size` in currentMask_.
  Result ErodeTwice(Size size, ConstView<uint8_t> mask);

  /// For the types that need preparing: all checks, then the destination becomes a copy of the source.
  Result BeginMaskedRender(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination);

  /// Four bands, each from an even row so that no two share a chroma row.
  template <typename Body>
  Result RunRowBands(int rows, const Body& body) const {
    return RunBands(pool_.get(), 4, rows, body, 2);
  }

  Owned<TaskPool> pool_ = TaskPool_CreateOwned(4);  ///< without it the calling thread does the work
  uint32_t threshold_ = kLsNoThreshold;
  LsMask workMask_;        ///< at the size of the caller's mask
  LsMask erodedMask_;      ///< likewise
  LsMask currentMask_;     ///< at the size of the image; empty while unprepared
  LsMask transitionMask_;  ///< the seam between the effect and the subject
  LsMask guide_;
  OwnedImage seamWork_;
};

}  // namespace zeph
