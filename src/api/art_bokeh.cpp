// The exported functions for shaped light spots.
#include "api/debug/files.h"
#include "api/image_helpers.h"
#include "api/logging.h"
#include "api/session.h"
#include "engine/drivers/settings.h"

using namespace zeph;

namespace {

Result CopyShape(const PlaneImage& shape, OwnedImage& kept) {
  const bool fits = !kept.empty() && kept.u32Format == shape.u32Format &&
                    PlaneImage_Size(kept) == PlaneImage_Size(shape) &&
                    std::ranges::equal(kept.i32Pitch, shape.i32Pitch);
  if (!fits) RETURN_IF_FAILED(ZEPH_AllocImageLike(shape, kept));
  // A shape without a pitch has packed rows, as the copy then has.
  PlaneImage source = shape;
  if (source.i32Pitch[0] == 0) std::ranges::copy(kept.i32Pitch, source.i32Pitch);
  return ZEPH_CopyImage(source, kept);
}

Result ReadConfiguredShape(const IQConfig& config, OwnedImage& kept) {
  LogLevel2("VLM_ZEPH_SetArtBokehMask use m_IQConfig.szBokehMaskPath = %s", config.szBokehMaskPath.data());
  RETURN_IF_FAILED(ZEPH_AllocImageLike({PIXEL_GRAY, config.bokehMaskSize.width, config.bokehMaskSize.height}, kept));
  return ZEPH_ReadFile(config.szBokehMaskPath.data(), kept.block.span()) > 0 ? POK : PERR_GENERAL;
}

}  // namespace

ZephResult VLM_ZEPH_SetArtBokehMask(ZephHandle handle, const PlaneImage* shape) {
  return ExportedOn(handle, __func__, [&]() -> Result {
    if (!shape) return PERR_INVALID_ARG;
    const IQConfig& config = handle->m_IQConfig;
    OwnedImage& kept = handle->stArtBokehMask;
    if (!config.bEnable) LogLevel2("VLM_ZEPH_SetArtBokehMask user user setting");
    const Result result = config.bEnable ? ReadConfiguredShape(config, kept) : CopyShape(*shape, kept);
    if (result != POK) kept.reset();
    return result;
  });
}

ZephResult VLM_ZEPH_SetArtBokehDegree(ZephHandle handle, int32_t quarterTurns) {
  return ExportedOn(handle, __func__, [&] {
    IQConfig& config = handle->m_IQConfig;
    if (config.bEnable) {
      LogLevel2("VLM_ZEPH_SetArtBokehDegree m_IQConfig.nArtBokehDegree %d", config.nArtBokehDegree);
      return;
    }
    LogLevel2("VLM_ZEPH_SetArtBokehDegree %d", quarterTurns);
    config.nArtBokehDegree = quarterTurns >= 0 && quarterTurns <= 2 ? 90 * quarterTurns : 270;
  });
}

int64_t VLM_ZEPH_GetArtBokehState(ZephHandle handle) {
  return Exported(__func__, [&] {
    int64_t state = 0;
    if (handle) {
      state = VLMZPH_GetArtBokehState(handle->hEnhancer.get());
      LogLevel2("VLMZPH_GetArtBokehState ret=%ld ", state);
    }
    LogLevel1("VLM_ZEPH_GetArtBokehState ret=%ld ", state);
    return state;
  });
}

ZephResult VLM_ZEPH_SetArtBokehStateParam(ZephHandle handle, int32_t i32ShineTh0, int32_t i32ShineTh1,
                                          int32_t i32ShineTh2) {
  return ExportedOn(handle, __func__, [&] {
    LogLevel2("VLM_ZEPH_SetArtBokehStateParam i32ShineTh0=%d,i32ShineTh1=%d,i32ShineTh2=%d ", i32ShineTh0, i32ShineTh1,
              i32ShineTh2);
    const Result result = VLMZPH_SetArtBokehStateParam(handle->hEnhancer.get(), i32ShineTh0, i32ShineTh1, i32ShineTh2);
    LogLevel2("VLMZPH_SetArtBokehStateParam ret=%ld ", result);
    LogLevel2("VLM_ZEPH_SetArtBokehStateParam ret=%ld ", result);
    return result;
  });
}

ZephResult VLM_ZEPH_GetArtBokehStateParam(ZephHandle handle, int32_t* shineVal1, int32_t* shineVal2) {
  return ExportedOn(handle, __func__, [&] {
    int32_t first = 0, second = 0;
    const Result result = VLMZPH_GetArtBokehStateValues(handle->hEnhancer.get(), &first, &second);
    LogLevel2("VLMZPH_GetArtBokehStateValues shineVal1=%d,shineVal2=%d ", first, second);
    LogLevel2("VLMZPH_GetArtBokehStateValues ret=%ld ", result);
    if (shineVal1) *shineVal1 = first;
    if (shineVal2) *shineVal2 = second;
    LogLevel1("VLM_ZEPH_GetArtBokehStateParam ret=%ld ", result);
    return result;
  });
}
