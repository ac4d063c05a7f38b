// The spin and zoom effects on top of a refocus.
#pragma once

#include <span>

#include "api/blob/disparity_blob.h"
#include "api/session.h"
#include "base/task_pool.h"

namespace zeph {

inline bool ZEPH_WantsEffect(const VozirevSession& session) {
  return session.i32EffectMode == ZEPH_EFFECT_SPIN || session.i32EffectMode == ZEPH_EFFECT_ZOOM;
}

/// Creates the handle's effect engine on a second thread, if an effect is wanted, and releases it at the end.
class EffectPreparation {
 public:
  explicit EffectPreparation(VozirevSession& session);
  EffectPreparation(const EffectPreparation&) = delete;
  EffectPreparation& operator=(const EffectPreparation&) = delete;
  ~EffectPreparation();

  /// Comes before any use of that engine.
  void join();

 private:
  VozirevSession& session_;
  TaskThread thread_ = 0;
};

/// From the caller's effect level: the spin's angle in degrees, and the zoom's length in pixels. Both step down at the
/// edges of their bands.
float ZEPH_SpinStrengthCurve(int32_t level);
float ZEPH_ZoomSizeCurve(int32_t level);

/// With the focus on the faces of `record`, the effect goes onto the background of the refocused `picture`. Otherwise
/// it takes the whole of `source`, and the refocus is discarded. After a failure the picture may hold anything.
Result SpinZoom_Process(VozirevSession& session, const DisparityBlobHeader& header, const PlaneImage& source,
                        const PlaneImage& picture, std::span<const uint8_t> record, const VozirevParam& param);

}  // namespace zeph
