#include "api/detect/body_detection.h"

#include "api/logging.h"

namespace zeph {
namespace {

BodyOrientation OrientationOf(int32_t degree) {
  constexpr BodyOrientation kOfQuarterTurns[] = {kBodyTurn0, kBodyTurn90, kBodyTurn180, kBodyTurn270};
  return degree >= 0 && degree < 360 && degree % 90 == 0 ? kOfQuarterTurns[degree / 90] : kBodyTurnUnknown;
}

}  // namespace

Result Bodydetection_Imp::Init() {
  const AutoPerfTimer timer("Bodydetection_Imp::Init");
  const Result result = BodyDet_Create(nullptr, engine_);
  LogLevel1("Bodydetection_Imp::Init return=%d", static_cast<int>(result));
  return result;
}

void Bodydetection_Imp::Uninit() {
  const AutoPerfTimer timer("Bodydetection_Imp::Uninit");
  if (engine_) BodyDet_Release(nullptr, engine_);
}

Result Bodydetection_Imp::DoDetection(const PlaneImage& image, int32_t degree) {
  const AutoPerfTimer timer("Bodydetection_Imp::DoDetectio");
  BodyDet_SetOrientation(engine_, OrientationOf(degree));
  return BodyDet_Detect(nullptr, engine_, &image, kBodyFullFrame, &result_);
}

}  // namespace zeph
