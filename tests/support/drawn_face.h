// A face drawn in grey, for tests of the face detector and of what follows it.
#pragma once

#include <opencv2/core.hpp>

namespace zeph::test {

/// A cartoon that the frontal cascade takes for a face, about `side` pixels wide, drawn upright on an 8-bit image.
void DrawFace(const cv::Mat& image, cv::Point centre, int side);

/// An upright picture as it looks in a face rotation: 1 upright, 2 and 3 turned by 90 and 270 degrees, 4 upside down.
cv::Mat Turned(const cv::Mat& upright, int rotation);

}  // namespace zeph::test
