#include "api/detect/face_detection.h"

#include <iterator>

#include "api/logging.h"
#include "detect/face/face_detector.h"

namespace zeph {
namespace {

constexpr const char* kSource = "FaceDetection_Imp";
constexpr int32_t kAllRotations = 8;
constexpr int32_t kSizeFactor = 16;

int32_t WithoutProfile(int32_t code) {
  constexpr int32_t kFirstProfile = 5;
  constexpr int32_t kFrontalCodes[] = {1, 2, 2, 4, 4, 3, 3, 1};
  const bool profile = code >= kFirstProfile && code < kFirstProfile + std::ssize(kFrontalCodes);
  return profile ? kFrontalCodes[code - kFirstProfile] : code;
}

}  // namespace

Result InitFaceDetection(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  return Framed(kSource, "VFD_InitialFaceEngine", [&] {
    return VFD_InitialFaceEngine(nullptr, session.hFaceEngine, kAllRotations, kSizeFactor, kMaxRunFaces);
  });
}

void UnInitFaceDetection(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  session.hFaceEngine.reset();
  LogLevel2("VLM_ZEPH_Uninit free face info");
}

Result DoFaceDetection(VozirevSession& session, const PlaneImage& image, DisparityParam& param) {
  const AutoPerfTimer timer(__func__);
  param.faceParam = {session.pFaceRects.data(), session.pFaceOrients.data(), 0};
  if (!session.hFaceEngine) return PERR_UNSUPPORTED;
  FaceDetResult faces{session.pFaceRects.data(), 0, session.pFaceOrients.data()};
  const Result result = Framed(kSource, "VFD_StillImageFaceDetection",
                               [&] { return VFD_StillImageFaceDetection(session.hFaceEngine.get(), &image, &faces); });
  LogLevel2("VFD_StillImageFaceDetection mFaceRes=%d,", faces.count);
  RETURN_IF_FAILED(result);
  for (int32_t& code : std::span(faces.codes, faces.count)) code = WithoutProfile(code);
  param.faceParam.count = faces.count;
  return POK;
}

}  // namespace zeph
