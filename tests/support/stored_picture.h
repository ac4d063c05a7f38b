// A picture as a gallery keeps it: a photo, its depth image and a blob, built by hand and without a camera.
#pragma once

#include <vector>

#include "api/blob/disparity_blob.h"
#include "support/images.h"

namespace zeph::test {

/// A near subject before a receding background, both of sharp random texture. Change the fields, then ask for the
/// bytes.
class StoredPicture {
 public:
  static constexpr uint8_t kSubjectDepth = 30;

  explicit StoredPicture(Size size = {320, 240}, Size mapSize = {80, 60}, uint32_t format = PIXEL_NV21);

  /// The engine's DisparityMapRecord, whole.
  std::vector<uint8_t> record() const;

  /// Valid until the next call. The blob has version 5, the last with a plain portrait mask.
  DisparityData data();

  /// The subject's rectangle in an image of this size: the middle 40 % of the columns, from a quarter of the rows down.
  static cv::Rect SubjectIn(Size size);

  /// Parts of an image of this size that lie well inside the subject, and well inside the background.
  static cv::Rect CoreIn(Size size);
  static cv::Rect BackgroundIn(Size size);

  VozirevParam focusOnSubject(int32_t intensity) const;

  TestImage source;
  cv::Mat map;       ///< 8 bits; small is near
  cv::Mat portrait;  ///< 8 bits, stretched over the whole map; empty for none
  std::vector<Rect> faces;
  int32_t mapScale = 64;
  DisparityBlobHeader header;

 private:
  std::vector<uint8_t> blob_;
};

/// The mean difference between horizontal neighbours of an image's first plane, within `area`.
double TextureOf(const PlaneImage& image, const cv::Rect& area);

}  // namespace zeph::test
