/*
 * Fills a parameter block from a table of setters, each with a value per ISO range.
 * ZEPH_ApplyLowLightIsoTuning loads the enhancer's defaults, picks one of three ranges and calls
 * the setters in table order with the standard or the alternative value. A caller's own values
 * must be set afterwards, or the table overwrites them.
 */
#include "api/lowlight/iso_tuning.h"

#include "lowlight/enhancer.h"

namespace zeph {
namespace {

/// The highest ISO of the first two ranges.
constexpr int32_t kLowIso = 800;
constexpr int32_t kMiddleIso = 1250;

/// A setting with its values for low, middle and high ISO.
struct IsoTuning {
  void (*set)(LowLightParam&, int32_t);
  std::array<int32_t, 3> standard;
  // A row without a second list uses its standard values for both; the sharpen row alone has its
  // own.
  std::array<int32_t, 3> alternative = standard;
};

constexpr IsoTuning kLowLightIsoTable[] = {
    {BASE_VNS_SetIntensity, {4, 4, 6}},
    {BASE_VNS_SetProcessLayer, {1, 1, 1}},
    {BASE_VNS_SetLightIntensity, {0, 0, 0}},
    {BASE_VNS_SetSaturation, {32, 32, 32}},
    {BASE_VNS_SetSceneContrast, {0, 0, 0}},
    {BASE_VNS_SetBorderReduceRate, {80, 80, 80}},
    {BASE_VNS_SetDarkRegionMethod, {1, 1, 1}},
    {BASE_VNS_SetReprocMethod_Y, {0, 0, 0}},
    {BASE_VNS_SetReprocIntensity_Y, {0, 0, 0}},
    {BASE_VNS_SetReprocMethod_UV, {0, 0, 0}},
    {BASE_VNS_SetReprocIntensity_UV, {0, 0, 0}},
    {BASE_VNS_SetSharpenIntensity, {4, 4, 8}, {10, 6, 8}},
    {BASE_VNS_SetBorderProcMethod, {0, 0, 0}},
    {BASE_VNS_SetImagePreMethod_Y, {0, 0, 1}},
    {BASE_VNS_SetImagePreKernelSize_Y, {1, 1, 3}},
    {BASE_VNS_SetImagePreMethod_UV, {1, 1, 1}},
    {BASE_VNS_SetImagePreKernelSize_UV, {1, 1, 1}},
    {BASE_VNS_SetMovingProcMethod, {0, 0, 0}},
    {BASE_VNS_SetStrongNoiseMethod, {0, 0, 0}},
};

}  // namespace

void ZEPH_ApplyLowLightIsoTuning(LowLightParam& param, int32_t iso, bool alternative) {
  BASE_VNS_GetDefaultParam(&param);
  // Both limits belong to the lower range: 800 gives 0, 801 and 1250 give 1, 1251 gives 2.
  const int range = iso <= kLowIso ? 0 : iso <= kMiddleIso ? 1 : 2;
  for (const IsoTuning& tuning : kLowLightIsoTable)
    tuning.set(param, (alternative ? tuning.alternative : tuning.standard)[range]);
}

}  // namespace zeph
