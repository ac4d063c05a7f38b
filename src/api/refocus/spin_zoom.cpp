/*
 * Lays a spin or zoom blur over a refocused picture, with a strength taken from the caller's
 * level. The mode is recorded in the handle first; the engine is then built beside the refocus and
 * must be joined before the effect runs. The focus picks the path: inside the box around the faces
 * only the background is blurred, with the depth mask that the refocus left, and elsewhere the
 * whole source is. Strength and size reach the effect steps through the session, so they are set
 * before either path starts.
 */
#include "api/refocus/spin_zoom.h"

#include "api/capture_policy.h"
#include "api/image_helpers.h"
#include "api/logging.h"
#include "api/refocus/effect_steps.h"
#include "base/numeric.h"
#include "engine/context/map_record.h"
#include "engine/drivers/refocus.h"

namespace zeph {
namespace {

/// Up to its last level, each band is proportional to the level.
struct CurveBand {
  int32_t lastLevel;
  float degreesPerHundred;
  float sizeFactor;
};
constexpr CurveBand kCurveBands[] = {{14, 6.5f, 11}, {28, 4.7f, 9}, {42, 4.2f, 8}, {56, 4.0f, 7}, {70, 3.8f, 6}};
constexpr int32_t kLastBandLevel = 70;
constexpr double kPixelsPerSize = 0.49;

// Finds the first band whose last level is not below `level`: 14 gives the first band, 15 the
// second. A level above 70 has no band, so callers must branch off before asking.
const CurveBand& BandOf(int32_t level) {
  return *std::ranges::lower_bound(kCurveBands, level, {}, &CurveBand::lastLevel);
}

// Level 100 gives 30 / 60 = 0.5, and the share passes 1 beyond level 130.
float ShareBeyondBands(int32_t level) { return static_cast<float>(level - kLastBandLevel) / 60; }

void* InitOpencl(void* session) {
  const AutoPerfTimer timer(__func__);
  CatchAsResult([&] { return InitSpinZoomEng(*static_cast<VozirevSession*>(session)); });  // a capture step tries again
  return nullptr;
}

/// The record's faces in the pixels of an image.
Vector<LsFace> ZEPH_ReadMapRecordFaces(std::span<const uint8_t> bytes, int32_t imageWidth) {
  const DisparityMapRecord record = DisparityMapRecord_Parse(bytes).value_or(DisparityMapRecord{});
  // With a map 320 wide and an image 4000 wide, 80 becomes 1000. Heights use the ratio of the
  // widths too. The product is formed in 64 bits and limited to 32 afterwards, and a map of width
  // zero leaves the value as it is.
  const auto scaled = [&](int64_t value) {
    return SaturateCast<int32_t>(record.map.width ? value * imageWidth / record.map.width : value);
  };
  Vector<LsFace> faces;
  for (int index = 0; index < record.faceCount; ++index) {
    const Rect& box = record.faces[index];
    faces.push_back({record.faceOrients[index],
                     {scaled(box.left), scaled(box.top), scaled(box.right), scaled(box.bottom)},
                     index == 0 ? 1.0f : 0.0f});
  }
  return faces;
}

// The edges themselves count as outside. An inverted box holds no point, so a picture without
// faces takes the whole-source path.
bool ZEPH_PointInRect(Point point, const Rect& box) {
  return box.left < point.x && point.x < box.right && box.top < point.y && point.y < box.bottom;
}

Result ApplyToBackground(VozirevSession& session, const PlaneImage& picture, Size maskSize, Point focus,
                         std::span<const LsFace> faces) {
  OwnedImage& mask = session.stDepthMaskAfterVozirev;
  // The mask sits in the handle but serves this one step, so it is released on every exit,
  // failures included.
  const ScopeExit releaseMask([&] { mask.reset(); });
  RETURN_IF_FAILED(ZEPH_AllocImageLike({PIXEL_GRAY, maskSize.width, maskSize.height}, mask));
  RETURN_IF_FAILED(VLMZPH_GetDepthMaskAfterVozirev(session.hEnhancer.get(), &mask));
  return session.i32EffectMode == ZEPH_EFFECT_SPIN ? DoSpinBlurCapture(session, mask, picture)
                                                   : DoZoomBlurCapture(session, mask, picture, focus, faces);
}

Result ApplyToWholeSource(VozirevSession& session, PlaneImage source, const PlaneImage& picture, Point focus) {
  // After a conversion `source` points into this image, which therefore has to live until the
  // effect returns.
  OwnedImage converted;
  if (source.u32Format != picture.u32Format) {
    RETURN_IF_FAILED(ZEPH_AllocImageLike(picture, converted));
    RETURN_IF_FAILED(VLMZPH_CopySourceToDest(*session.hEnhancer, source, converted));
    source = converted;
  }
  // As for the refocus, a focus outside the picture means its edge. Circles about a far one would take hours to walk.
  const Point centre{Clamp(focus.x, 0, source.i32Width - 1), Clamp(focus.y, 0, source.i32Height - 1)};
  return (session.i32EffectMode == ZEPH_EFFECT_SPIN ? DoSpinBlurEffect : DoZoomBlurEffect)(session, source, picture,
                                                                                           centre);
}

Result VLM_ZEPH_SetVozirevEffectMode_Inter(VozirevSession& session, int32_t mode) {
  const AutoPerfTimer timer(__func__);
  LogLevel2("VLM_ZEPH_SetVozirevEffectMode =%d ", mode);
  if (mode > ZEPH_EFFECT_ZOOM) {
    LogLevel2("VLM_ZEPH_SetVozirevEffectMode PERR_UNSUPPORTED ");
    return PERR_UNSUPPORTED;
  }
  // The mode is built up from none, so an earlier spin or zoom does not linger. A refused mode has
  // returned above and leaves the handle unchanged.
  session.i32EffectMode = ZEPH_EFFECT_NONE;
  if (mode & ZEPH_EFFECT_SPIN) {
    LogLevel2("VLM_ZEPH_VOZIREV_EFFECT_MODE_SPIN ");
    session.i32EffectMode = ZEPH_EFFECT_SPIN;
  }
  if (mode & ZEPH_EFFECT_ZOOM) {
    LogLevel2("VLM_ZEPH_VOZIREV_EFFECT_MODE_ZOOM");
    session.i32EffectMode = ZEPH_EFFECT_ZOOM;
  }
  const bool shaped = mode & ZEPH_EFFECT_ART_BOKEH;
  // The art-bokeh bit selects the variant but does not itself set bArtBokehOn; without the bit
  // both are cleared.
  if (!shaped) session.bArtBokehOn = false;
  session.m_IQConfig.nVozirevEffectMode = shaped ? kArtBokehVariant : 0;
  LogLevel2("VLM_ZEPH_SetVozirevEffectMode =%d ", session.m_IQConfig.nVozirevEffectMode);
  return POK;
}

}  // namespace

EffectPreparation::EffectPreparation(VozirevSession& session) : session_(session) {
  if (!ZEPH_WantsEffect(session)) return;
  thread_ = TaskThread_Create(InitOpencl, &session);
  // Without a thread the engine is built right here, which delays the refocus but leaves the same
  // state. `thread_` then stays 0.
  if (!thread_) InitOpencl(&session);
}

// The join has to come first, since the thread may still be working on the session whose engine is
// released here.
EffectPreparation::~EffectPreparation() {
  join();
  session_.hEffectEngine.reset();
}

// The exchange clears `thread_`, so the destructor's second join does not wait for a thread that
// has already been joined.
void EffectPreparation::join() { TaskThread_Join(std::exchange(thread_, 0)); }

float ZEPH_SpinStrengthCurve(int32_t level) {
  // The line continues where the last band ends: level 70 gives 3.8 * 70 / 100 = 2.66 degrees, and
  // level 100 gives 2.66 + 0.32 = 2.98.
  if (level > kLastBandLevel) return static_cast<float>(2.66 + 0.64 * ShareBeyondBands(level));
  return static_cast<float>(BandOf(level).degreesPerHundred * level / 100.0);
}

// Both branches meet at 420 * 0.49 = 205.8 pixels for level 70. Beyond it the factor cancels out
// of the first term, so level 100 adds 0.5 * 89 = 44.5 and gives 250.3.
float ZEPH_ZoomSizeCurve(int32_t level) {
  if (level > kLastBandLevel)
    return static_cast<float>((ShareBeyondBands(level) * 89 / kPixelsPerSize + 420) * kPixelsPerSize);
  return static_cast<float>(BandOf(level).sizeFactor * level * kPixelsPerSize);
}

Result SpinZoom_Process(VozirevSession& session, const DisparityBlobHeader& header, const PlaneImage& source,
                        const PlaneImage& picture, std::span<const uint8_t> record, const VozirevParam& param) {
  const AutoPerfTimer timer(__func__);
  if (!ZEPH_WantsEffect(session)) return POK;
  Size maskSize;
  LogLevel2("VLMZPH_GetDepthMaskSizeAfterVozirev");
  RETURN_IF_FAILED(VLMZPH_GetDepthMaskSizeAfterVozirev(session.hEnhancer.get(), &maskSize.width, &maskSize.height));
  // Without a depth mask the refocused picture stays as it is, and this counts as success.
  if (maskSize.width == 0 || maskSize.height == 0) return POK;
  LogLevel2("VLMZPH_GetDepthMaskSizeAfterVozirev W=%d, H= %d", maskSize.width, maskSize.height);

  session.fEffectStrength = ZEPH_SpinStrengthCurve(session.mEffectLevel);
  // The zoom's length is in pixels, so it halves for a reduced source; the spin's angle does not
  // depend on the scale.
  session.i32EffectSize =
      SaturateCast<int32_t>(ZEPH_ZoomSizeCurve(session.mEffectLevel)) / (header.isReduced(source) ? 2 : 1);
  // A spin below level 1 leaves the refocus untouched, whereas a zoom goes on even at level 0.
  if (session.i32EffectMode == ZEPH_EFFECT_SPIN && session.mEffectLevel < 1) return POK;

  const Vector<LsFace> faces = ZEPH_ReadMapRecordFaces(record, source.i32Width);
  const bool focusOnFaces = ZEPH_PointInRect(param.ptFocus, ZEPH_UnionFaceRect(faces, PlaneImage_Size(picture)));
  return focusOnFaces ? ApplyToBackground(session, picture, maskSize, param.ptFocus, faces)
                      : ApplyToWholeSource(session, source, picture, param.ptFocus);
}

}  // namespace zeph

ZephResult VLM_ZEPH_SetVozirevEffectMode(ZephHandle handle, int32_t mode) {
  return zeph::ExportedOn(handle, __func__, [&] {
    const zeph::IQConfig& config = handle->m_IQConfig;
    if (config.bEnable)
      zeph::LogLevel2("VLM_ZEPH_SetVozirevEffectMode m_IQConfig.nVozirevEffectMode %d", config.nVozirevEffectMode);
    return zeph::VLM_ZEPH_SetVozirevEffectMode_Inter(*handle, mode);
  });
}
