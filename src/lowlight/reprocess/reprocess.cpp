/*
 * Picks and runs the second denoising pass for luma and for chroma, by the method and intensity in
 * the parameters. An intensity of 0 leaves the component alone. Otherwise tables turn the
 * intensity into a strength or a filter size, while a negative luma intensity derives the strength
 * from the measured noise or is passed on to the guided method. Combinations of method and format
 * that aren't handled return POK with the image unchanged.
 */
#include "lowlight/reprocess/reprocess.h"

#include "lowlight/common/images.h"
#include "lowlight/common/wavelet.h"
#include "lowlight/denoise/multi_scale_denoise.h"
#include "lowlight/reprocess/chroma_guided_filter.h"
#include "lowlight/reprocess/coarse_guided_filter.h"
#include "lowlight/reprocess/range_filter.h"

namespace zeph {
namespace {

/// For the even intensities from 0 to 20.
using IntensityTable = std::array<int, 11>;

constexpr IntensityTable kLumaStrengths{0, 2, 3, 3, 5, 10, 15, 20, 30, 50, 70};
constexpr IntensityTable kChromaStrengths{0, 5, 5, 10, 15, 15, 20, 25, 30, 50, 70};
constexpr IntensityTable kChromaFilterSizes{0, 7, 9, 11, 13, 15, 19, 21, 25, 27, 29};

constexpr float kRangeFilterShareOfNoise = 0.25f;
// LowLight_MultiScaleRangeFilter ignores a component whose strength is not positive, so one call
// can treat luma or chroma alone.
constexpr float kSkipComponent = -1;

/// An odd intensity takes the mean of its neighbours.
float Interpolate(const IntensityTable& table, int intensity) {
  // At 7 the luma table gives (3 + 5) / 2 = 4; an even intensity averages one entry with itself.
  // `intensity` must not exceed 20, as 21 would ask for entry 11 of a table that ends at 10.
  return static_cast<float>(table[intensity / 2] + table[(intensity + 1) / 2]) / 2;
}

int ChromaFilterSize(int intensity) {
  // At 5 the mean of 9 and 11 is 10, and the added 1 makes it 11. Even intensities take their
  // entry as it is.
  return static_cast<int>(Interpolate(kChromaFilterSizes, intensity)) + intensity % 2;
}

Result DenoiseLumaByGuide(MemMgr* memory, TaskPool* pool, View<uint8_t> luma, ConstView<uint8_t> unbrightened,
                          int intensity) {
  if (unbrightened.empty() || !SameSize(luma, unbrightened)) return PERR_INVALID_ARG;
  Plane<uint8_t> half, quarter;
  RETURN_IF_FAILED(half.allocate({luma.width / 2, luma.height / 2}, memory));
  RETURN_IF_FAILED(quarter.allocate({luma.width / 4, luma.height / 4}, memory));
  const std::array<View<uint8_t>, kLumaPyramidLevels> levels{half, quarter};
  RETURN_IF_FAILED(LowLight_BuildD4Pyramid(memory, pool, unbrightened, levels));
  // The half level serves only to build the quarter level, which is the guide. `luma` is not
  // touched before this call.
  return LowLight_LumaPyramidDenoise(memory, pool, quarter, luma, intensity);
}

}  // namespace

Result LowLight_ReprocessY(MemMgr* memory, TaskPool* pool, const PlaneImage& image, ConstView<uint8_t> unbrightened,
                           const LowLightParam& param, int noise) {
  const int intensity = param.lReprocIntensity_Y;
  if (intensity == 0) return POK;
  const auto strength = [&](float shareOfNoise) {
    // With a noise of 40 the automatic strength is 40 for the multi-scale method and 10 for the
    // range filter, which takes a quarter of it.
    return intensity < 0 ? shareOfNoise * static_cast<float>(noise) : Interpolate(kLumaStrengths, intensity);
  };
  if (param.lReprocMethod_Y == kLumaByMultiScaleDenoise) {
    return LowLight_MultiScaleDenoise(memory, pool, image, nullptr, LowLight_DenoiseInnerRect(PlaneImage_Size(image)),
                                      true, strength(1), 0);
  }
  // Has to follow the multi-scale branch, which packed images may still take. The range filter
  // would answer them with PERR_UNSUPPORTED; here they are skipped as a success.
  if (LowLight_IsPackedFormat(image.u32Format)) return POK;
  if (param.lReprocMethod_Y == kLumaByRangeFilter) {
    return LowLight_MultiScaleRangeFilter(memory, pool, image, nullptr, strength(kRangeFilterShareOfNoise),
                                          kSkipComponent);
  }
  return DenoiseLumaByGuide(memory, pool, PlaneImage_Plane(image, 0), unbrightened, intensity);
}

Result LowLight_ReprocessUV(MemMgr* memory, TaskPool* pool, const PlaneImage& image, const LowLightParam& param) {
  const int intensity = param.lReprocIntensity_UV;
  if (intensity == 0 || LowLight_IsPackedFormat(image.u32Format)) return POK;
  if (param.lReprocMethod_UV == kChromaByRangeFilter) {
    return LowLight_MultiScaleRangeFilter(memory, pool, image, nullptr, kSkipComponent,
                                          Interpolate(kChromaStrengths, intensity));
  }
  // The guided method runs on semi-planar 4:2:0 only; other formats keep their chroma, without an
  // error.
  if (!PixelFormat_IsSemiPlanar420(image.u32Format)) return POK;
  return LowLight_ChromaGuidedFilter(memory, pool, image, ChromaFilterSize(intensity));
}

}  // namespace zeph
