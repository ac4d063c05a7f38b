#include "api/detect/hand_detection.h"

#include <algorithm>

#include "api/logging.h"

namespace zeph {
namespace {

constexpr const char* kSource = "HandDetection_Imp";
constexpr uint64_t kEveryClassByName = 0xFFFFFFFE;

int32_t AngleOf(const FaceBoxList& faces) {
  const int32_t code = faces.empty() ? 0 : faces.values[0];
  return code == 2 ? 90 : code == 3 ? 270 : code == 4 ? 180 : 0;
}

Result DoHandDetectionInternal(VozirevSession& session, const PlaneImage& image, int32_t angle) {
  const AutoPerfTimer timer("DoHandDetection Internal");
  LogLevel2("VHD_Detect nAngle=%d ", angle);
  const Result result = Framed(kSource, "VHD_Detect", [&] {
    return VHD_Detect(session.hHandEngine, &image, angle, kEveryClassByName, nullptr, &session.stHandResult);
  });
  LogLevel2("VHD_Detect hand number=%d", session.stHandResult.count);
  return result;
}

}  // namespace

Result InitHandDetection(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  return Framed(kSource, "VHD_Create", [&] { return VHD_Create(nullptr, kMaxCaptureBoxes, &session.hHandEngine); });
}

Result UnInitHandDetection(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  return Framed(kSource, "VHD_Release", [&] { return VHD_Release(&session.hHandEngine); });
}

void DoHandDetection(VozirevSession& session, const PlaneImage& image, DisparityParam& param) {
  const AutoPerfTimer timer(__func__);
  const HandDetResult& hands = session.stHandResult = {};
  if (DoHandDetectionInternal(session, image, AngleOf(param.faceParam)) != POK || hands.count < 1) return;
  CaptureMetadata& metadata = session.stMetadata;
  const int32_t kept = std::min(hands.count, kMaxCaptureBoxes);  // the detector was made for no more
  for (int index = 0; index < kept; ++index) {
    metadata.handRects[index] = hands.rects[index];
    metadata.handValues[index] = static_cast<int32_t>(hands.flags[index]);
  }
  param.handParam = {metadata.handRects.data(), metadata.handValues.data(), kept};
}

}  // namespace zeph
