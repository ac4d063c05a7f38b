// The four ways in which the handle drives the effect engine, with its fEffectStrength and i32EffectSize.
#pragma once

#include <span>

#include "api/session.h"
#include "effects/effect_engine.h"

namespace zeph {

/// Gives the handle an engine with the capture effect of its effect mode.
Result InitSpinZoomEng(VozirevSession& session);

/// The box around all faces and no larger; inverted when there are none.
Rect ZEPH_UnionFaceRect(std::span<const LsFace> faces, Size image);

/// These blur the background of the refocused `picture`, which `mask` tells from the subject, and use up that engine.
Result DoSpinBlurCapture(VozirevSession& session, const PlaneImage& mask, const PlaneImage& picture);
Result DoZoomBlurCapture(VozirevSession& session, const PlaneImage& mask, const PlaneImage& picture, Point focus,
                         std::span<const LsFace> faces);

/// These blur all of `source`, on an engine of their own.
Result DoSpinBlurEffect(const VozirevSession& session, const PlaneImage& source, const PlaneImage& picture,
                        Point focus);
Result DoZoomBlurEffect(const VozirevSession& session, const PlaneImage& source, const PlaneImage& picture,
                        Point focus);

}  // namespace zeph
