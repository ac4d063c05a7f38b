// VLM_ZEPH_CalcMultiDisparityData: aligns a depth camera's images, then takes the usual road.
#include <span>

#include "api/depth.h"
#include "api/depth_camera/align_tof.h"
#include "api/image_helpers.h"
#include "api/logging.h"

namespace zeph {
namespace {

constexpr int32_t kLastColorImageType = 3;

/// The last of each kind in a list.
struct AuxImages {
  const PlaneImage* color = nullptr;
  const PlaneImage* depth = nullptr;
  const PlaneImage* ir = nullptr;
};

/// It stands in for the aligned infrared image until an alignment replaces it. Nothing is kept of an unusable one.
void KeepInfrared(const PlaneImage& given, OwnedImage& copy) {
  const PlaneImage ir = PlaneImage_WithPitches(given);
  if (!PlaneImage_IsValid(ir) || ZEPH_AllocImageLike(ir, copy) != POK || ZEPH_CopyImage(ir, copy) != POK) copy.reset();
}

void Pick(const char* name, const PlaneImage* image, const PlaneImage*& slot) {
  LogLevel2("VLM_ZEPH_CalcMultiDisparityData %s", name);
  LogLevel2("VLM_ZEPH_CalcMultiDisparityData %s=%p", name, static_cast<const void*>(image));
  slot = image;
}

AuxImages SortImages(std::span<const AuxImage* const> entries, bool hasDepthCalibration) {
  AuxImages images;
  for (const AuxImage* entry : entries) {
    if (!entry || !entry->pImage) continue;
    const int32_t type = entry->lImageType;
    LogLevel2("VLM_ZEPH_CalcMultiDisparityData pAuxImgs->lImageType=%d", type);
    if (type >= ZEPH_IMAGE_COLOR && type <= kLastColorImageType) Pick("pAux", entry->pImage, images.color);
    if (type == ZEPH_IMAGE_DEPTH && hasDepthCalibration) Pick("pAuxTof", entry->pImage, images.depth);
    if (type == ZEPH_IMAGE_IR) Pick("pAuxIR", entry->pImage, images.ir);
  }
  return images;
}

void TakeDepthCamera(VozirevSession& session, const PlaneImage& main, const AuxImages& images) {
  if (images.ir) KeepInfrared(*images.ir, session.stIRImage);
  if (images.depth && images.depth->i32Width != 0 && images.depth->i32Height != 0) {
    VLM_ZEPH_AligToF(session, &main, images.depth, images.ir);  // after a failure stereo alone decides
  }
}

Result CalcFromList(VozirevSession& session, const PlaneImage& main, const AuxImageList& list, const FaceInfo* faces) {
  LogLevel2("VLM_ZEPH_CalcMultiDisparityData pAuxImgs->lImgNum=%ld", list.lImgNum);
  if (list.lImgNum < 0 || list.lImgNum > ZEPH_MAX_LIST_ENTRIES) return PERR_INVALID_ARG;
  const AuxImages images = SortImages(std::span(list.pImages).first(list.lImgNum), !session.pTofCaliData.empty());
  // A capture that the disparity road refuses leaves the depth camera's images and state as they were.
  if (ZEPH_IsDisparityRequest(&main, images.color, faces)) TakeDepthCamera(session, main, images);
  return VLM_ZEPH_CalcDisparityData(&session, &main, images.color, faces);
}

}  // namespace
}  // namespace zeph

ZephResult VLM_ZEPH_CalcMultiDisparityData(ZephHandle handle, const PlaneImage* mainImage,
                                           const AuxImageList* auxImages, const FaceInfo* faces) {
  using namespace zeph;
  return Exported(__func__, [&]() -> Result {
    LogLevel2("VLM_ZEPH_CalcMultiDisparityData");
    if (!handle) return PERR_INVALID_ARG;
    if (!mainImage || !auxImages) {
      LogLevel2("VLM_ZEPH_CalcDisparityData PNull image");
      return PERR_INVALID_ARG;
    }
    const Result result = CalcFromList(*handle, *mainImage, *auxImages, faces);
    LogLevel2("VLM_ZEPH_CalcMultiDisparityData ret=%ld", result);
    return result;
  });
}
