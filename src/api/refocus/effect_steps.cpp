/*
 * Runs spin and zoom blurs through an effect engine, in two ways. The captures take over an engine
 * that InitSpinZoomEng left in the session, read a copy of the picture and write back into the
 * picture, guided by a mask. The effects make an engine of their own, read a separate source and
 * use no mask. Parameters are set before VLMLS_PrepareEffect, and VLMLS_DoEffect comes last; the
 * engine is released when its owner leaves scope.
 */
#include "api/refocus/effect_steps.h"

#include "api/image_helpers.h"
#include "api/logging.h"
#include "engine/drivers/refocus.h"

namespace zeph {
namespace {

constexpr const char* kSource = "lightspot";
constexpr int32_t kEveryPixelQuality = 0;
constexpr float kWholePictureSpinShare = 0.7f;

// The engine takes a program with these two effects, and does not read it.
constexpr std::array<uint8_t, 23828> SpinEffectProgram{};
constexpr std::array<uint8_t, 24460> ZoomEffectProgram{};

Result CreateEngine(Owned<LsHandle>& engine) {
  LsHandle* handle = nullptr;
  RETURN_IF_FAILED(VLMLS_Init(&handle));
  // VLMLS_Uninit takes the address of the pointer, hence the lambda. With it in place, an early
  // return in a caller also ends the engine.
  engine = Owned<LsHandle>(handle, {[](LsHandle* ending) { VLMLS_Uninit(&ending); }});
  return POK;
}

/// Takes over the handle's engine, made now if its thread failed to, and copies the picture for it to read.
Result BeginCapture(VozirevSession& session, const PlaneImage& picture, Owned<LsHandle>& engine, OwnedImage& copy) {
  if (!session.hEffectEngine) RETURN_IF_FAILED(InitSpinZoomEng(session));
  // The session is left without an engine, so each one serves a single capture; the next capture
  // makes its own unless InitSpinZoomEng has run in between. A failure below uses the engine up as
  // well.
  engine = std::move(session.hEffectEngine);
  // The copy is needed because VLMLS_DoEffect gets the picture as its output and must still read
  // the original pixels.
  RETURN_IF_FAILED(ZEPH_AllocImageLike(picture, copy));
  return ZEPH_CopyImage(picture, copy);
}

Result PrepareCapture(LsHandle* engine, const PlaneImage& copy, const PlaneImage& mask, int32_t threshold) {
  LogLevel2("VLMLS_PrepareEffect");
  const Result result = VLMLS_PrepareEffect(engine, &copy, &mask, threshold);
  LogLevel2("VLMLS_PrepareEffect =%ld", result);
  return result;
}

Result RenderCapture(LsHandle* engine, const PlaneImage& copy, const PlaneImage& mask, const PlaneImage& picture) {
  const Result result =
      Framed(kSource, "VLMLS_DoEffect", [&] { return VLMLS_DoEffect(engine, &copy, &mask, &picture); });
  LogLevel2("VLMLS_DoEffect =%ld", result);
  return result;
}

Result HandOverFaces(LsHandle* engine, std::span<const LsFace> faces) {
  for (const auto& [orientation, box, scale] : faces) {
    LogLevel2(
        "VLMLS_SetFaces nFaceOrientation=%d, rcFace.left=%d,rcFace.top=%d,rcFace.right=%d,rcFace.bottom=%d,fScale=%f",
        orientation, box.left, box.top, box.right, box.bottom, scale);
  }
  // An empty list is still handed over, as null with count 0, so that the engine is told that
  // there are no faces.
  if (!faces.empty()) return VLMLS_SetFaces(engine, faces.data(), static_cast<int32_t>(faces.size()));
  const Result result = Framed(kSource, "VLMLS_SetFaces", [&] { return VLMLS_SetFaces(engine, nullptr, 0); });
  LogLevel2("VLMLS_SetFaces =%ld", result);
  return result;
}

// Sums in 64 bits so that two large coordinates cannot overflow. The division drops the half: 3
// and 6 give 4.
Point CentreOf(const Rect& box) {
  return {static_cast<int32_t>((int64_t{box.left} + box.right) / 2),
          static_cast<int32_t>((int64_t{box.top} + box.bottom) / 2)};
}

}  // namespace

Result InitSpinZoomEng(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  Owned<LsHandle> engine;
  RETURN_IF_FAILED(CreateEngine(engine));
  if (session.i32EffectMode == ZEPH_EFFECT_SPIN) RETURN_IF_FAILED(VLMLS_CreateEffect(engine.get(), kLsSpinBlurCapture));
  if (session.i32EffectMode == ZEPH_EFFECT_ZOOM) RETURN_IF_FAILED(VLMLS_CreateEffect(engine.get(), kLsZoomBlurCapture));
  // Stored once the effect exists, so a failure ends the new engine and leaves the session's as it
  // was. For an effect mode other than spin or zoom, the engine is stored without an effect.
  session.hEffectEngine = std::move(engine);
  return POK;
}

// Starts from an inverted rectangle, which the first face within the image replaces. Without faces
// it comes back as it is, with left and top at the image's size and right and bottom at 0, so
// callers must test for faces first. A negative left or a right beyond the width is kept.
Rect ZEPH_UnionFaceRect(std::span<const LsFace> faces, Size image) {
  Rect all{image.width, image.height, 0, 0};
  for (const LsFace& face : faces) {
    all = {std::min(all.left, face.rcFace.left), std::min(all.top, face.rcFace.top),
           std::max(all.right, face.rcFace.right), std::max(all.bottom, face.rcFace.bottom)};
  }
  return all;
}

Result DoSpinBlurCapture(VozirevSession& session, const PlaneImage& mask, const PlaneImage& picture) {
  const AutoPerfTimer timer("DoSpinBlur Capture");
  Owned<LsHandle> engine;
  OwnedImage copy;
  RETURN_IF_FAILED(BeginCapture(session, picture, engine, copy));
  LogLevel2("VLMZPH_GetDepthMaskThresholdAfterVozirev");
  const int32_t threshold = VLMZPH_GetDepthMaskThresholdAfterVozirev(session.hEnhancer.get());
  LogLevel2("VLMZPH_GetDepthMaskThresholdAfterVozirev =%d", threshold);

  const SpinParam param{{picture.i32Width / 2, picture.i32Height / 2}, session.fEffectStrength};
  LogLevel2("DoSpinBlur spinParam.fRotateAngle=%f", param.fRotateAngle);
  VLMLS_SetEffectParam(engine.get(), &param);
  LogLevel2("VLMLS_SetEffectParam =%d", threshold);
  LogLevel2("VLMLS_PrepareEffect pt x=%d y=%d", param.center.x, param.center.y);
  RETURN_IF_FAILED(PrepareCapture(engine.get(), copy, mask, threshold));
  LogLevel2("VLMLS_DoEffect");
  const Result result = RenderCapture(engine.get(), copy, mask, picture);
  // Writes the log line alone; the engine ends when `engine` leaves scope on return.
  LogLevel2("VLMLS_Uninit");
  return result;
}

Result DoZoomBlurCapture(VozirevSession& session, const PlaneImage& mask, const PlaneImage& picture, Point focus,
                         std::span<const LsFace> faces) {
  const AutoPerfTimer timer("DoZoomBlur Capture");
  Owned<LsHandle> engine;
  OwnedImage copy;
  RETURN_IF_FAILED(BeginCapture(session, picture, engine, copy));
  const int32_t threshold = VLMZPH_GetDepthMaskThresholdAfterVozirev(session.hEnhancer.get());

  // One face or none zooms towards the focus; with two or more the anchor is the centre of their
  // union. Faces (100,200,300,400) and (500,100,700,350) in a 1000 x 800 picture join to
  // (100,100,700,400), whose centre is (400,250).
  const Point anchor = faces.size() < 2 ? focus : CentreOf(ZEPH_UnionFaceRect(faces, PlaneImage_Size(picture)));
  const ZoomParam param{anchor, session.i32EffectSize};
  LogLevel2("DoZoomBlur zoomParam.nBlurSize=%d", param.nBlurSize);
  LogLevel2("DoZoomBlur zoomParam.ptAnchor=(%d,%d)", anchor.x, anchor.y);
  VLMLS_SetEffectParam(engine.get(), &param);
  RETURN_IF_FAILED(HandOverFaces(engine.get(), faces));
  LogLevel2("VLMLS_SetEffectParam =%d", threshold);
  LogLevel2("VLMLS_PrepareEffect pt x=%d, y=%d", anchor.x, anchor.y);
  RETURN_IF_FAILED(PrepareCapture(engine.get(), copy, mask, threshold));
  return RenderCapture(engine.get(), copy, mask, picture);
}

Result DoSpinBlurEffect(const VozirevSession& session, const PlaneImage& source, const PlaneImage& picture,
                        Point focus) {
  const AutoPerfTimer timer(__func__);
  Owned<LsHandle> owner;
  RETURN_IF_FAILED(CreateEngine(owner));
  LsHandle* engine = owner.get();
  LogLevel2("DoSpinBlurEffect =%d", 1);
  RETURN_IF_FAILED(VLMLS_CreateEffect(engine, kLsSpinBlurEffect, SpinEffectProgram));
  VLMLS_SetEffectQuality(engine, kEveryPixelQuality);
  {
    // A strength of 10 becomes about 7 here, while DoSpinBlurCapture uses it in full. The inner
    // scope makes the frame's cost line cover the parameter call and nothing after it.
    const SpinEffectParam param{{focus, session.fEffectStrength * kWholePictureSpinShare}, 1};
    const EngineCallFrame frame(kSource, " DoSpinBlurEffect VLMLS_SetEffectParam",
                                "DoSpinBlurEffect VLMLS_SetEffectParam");
    VLMLS_SetEffectParam(engine, &param);
  }
  LogLevel2("DoSpinBlurEffect VLMLS_SetEffectParam =%d", 0);
  LogLevel2("DoSpinBlurEffect VLMLS_PrepareEffect pt x=%d y=%d", focus.x, focus.y);
  LogLevel2("DoSpinBlurEffect VLMLS_PrepareEffect");
  Result result = Framed(kSource, "DoSpinBlurEffect VLMLS_PrepareEffect",
                         [&] { return VLMLS_PrepareEffect(engine, &source, nullptr, 0); });
  LogLevel2("DoSpinBlurEffect VLMLS_PrepareEffect =%ld", result);
  // Tested after the log line, so that a failed preparation still leaves its code in the log.
  RETURN_IF_FAILED(result);

  LogLevel2("DoSpinBlurEffect VLMLS_DoEffect");
  result = Framed(kSource, "DoSpinBlurEffect VLMLS_DoEffect",
                  [&] { return VLMLS_DoEffect(engine, &source, nullptr, &picture); });
  LogLevel2("DoSpinBlurEffect VLMLS_DoEffect =%ld", result);
  return result;
}

Result DoZoomBlurEffect(const VozirevSession& session, const PlaneImage& source, const PlaneImage& picture,
                        Point focus) {
  const AutoPerfTimer timer(__func__);
  Owned<LsHandle> owner;
  RETURN_IF_FAILED(CreateEngine(owner));
  LsHandle* engine = owner.get();
  RETURN_IF_FAILED(VLMLS_CreateEffect(engine, kLsZoomBlurEffect, ZoomEffectProgram));
  const ZoomEffectParam param{{focus, session.i32EffectSize}, 0};
  VLMLS_SetEffectParam(engine, &param);
  LogLevel2(" DoZoomBlurEffect VLMLS_SetEffectParam =%d", 0);
  LogLevel2("DoZoomBlurEffect VLMLS_PrepareEffect pt x=%d, y=%d", focus.x, focus.y);
  LogLevel2("DoZoomBlurEffect VLMLS_PrepareEffect");
  RETURN_IF_FAILED(Framed(kSource, "DoZoomBlurEffect VLMLS_PrepareEffect",
                          [&] { return VLMLS_PrepareEffect(engine, &source, nullptr, 0); }));

  // The quality is set after the preparation here, unlike in DoSpinBlurEffect. Its result is
  // logged and does not stop the render, so the caller gets the result of VLMLS_DoEffect.
  const Result result = Framed(kSource, "DoZoomBlurEffect VLMLS_SetEffectQuality",
                               [&] { return VLMLS_SetEffectQuality(engine, kEveryPixelQuality); });
  LogLevel2("DoZoomBlurEffect VLMLS_SetEffectQuality quality = %d, return = %ld", kEveryPixelQuality, result);
  return Framed(kSource, "DoZoomBlurEffect VLMLS_DoEffect",
                [&] { return VLMLS_DoEffect(engine, &source, nullptr, &picture); });
}

}  // namespace zeph
