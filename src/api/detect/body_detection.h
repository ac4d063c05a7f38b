// The handle's body detector.
#pragma once

#include "detect/body/body_detect.h"

namespace zeph {

/// The codes are the engine's.
class Bodydetection_Imp {
 public:
  Bodydetection_Imp() = default;
  Bodydetection_Imp(const Bodydetection_Imp&) = delete;
  Bodydetection_Imp& operator=(const Bodydetection_Imp&) = delete;
  ~Bodydetection_Imp() { Uninit(); }

  Result Init();
  void Uninit();

  /// Searches the whole image, turned clockwise by `degree`: 0, 90, 180 or 270.
  Result DoDetection(const PlaneImage& image, int32_t degree);

  /// Of the last detection.
  const BodyDetResult& result() const { return result_; }

 private:
  BodyDetEngine* engine_ = nullptr;
  BodyDetResult result_;
};

}  // namespace zeph
