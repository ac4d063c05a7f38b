/*
 * Builds a stored photo with its depth image and serialises the blob that goes with them. The
 * constructor fills the pictures and the header, and a test may then change the fields. The
 * function record turns the current fields into bytes, and data cuts the depth image off that
 * record, puts the header in front and returns pointers into this object. The rectangles place
 * subject, core and background in proportion, so they fit both photo and map.
 */
#include "support/stored_picture.h"

namespace zeph::test {
namespace {

void Append(std::vector<uint8_t>& bytes, std::initializer_list<int32_t> words) {
  const auto* first = reinterpret_cast<const uint8_t*>(words.begin());
  std::copy_n(first, words.size() * sizeof(int32_t), std::back_inserter(bytes));
}

}  // namespace

StoredPicture::StoredPicture(Size size, Size mapSize, uint32_t format)
    : source(format, size.width, size.height), map(mapSize.height, mapSize.width, CV_8U) {
  FillRandom(source.plane(0), 1, 20, 180);
  FillRandom(source.plane(1), 2, 110, 146);
  // Small is near, so the background comes closer toward the bottom: with 60 rows it runs from 230
  // down to 191. The subject is painted afterwards, over it.
  for (int y = 0; y < map.rows; ++y) map.row(y) = 230 - 40 * y / map.rows;
  map(SubjectIn(mapSize)) = kSubjectDepth;
  header.u32BlobVersion = 0xFFFF0005;
  header.i32MainWidth = size.width;
  header.i32MainHeight = size.height;
}

std::vector<uint8_t> StoredPicture::record() const {
  std::vector<uint8_t> bytes;
  Append(bytes, {static_cast<int32_t>(0xFFFF0003), map.cols, map.rows, map.cols});
  Append(bytes, {portrait.cols, portrait.rows, portrait.cols, static_cast<int32_t>(faces.size())});
  for (const Rect& face : faces) Append(bytes, {1, face.left, face.top, face.right, face.bottom});
  Append(bytes, {0, mapScale, 0, 0, map.cols, map.rows, 0, 0, 0, 0});
  // The map goes last because data() drops it from the end. Planes are copied as one run of bytes,
  // so a portrait must be continuous in memory; an empty one adds nothing.
  for (const cv::Mat& plane : {portrait, map}) bytes.insert(bytes.end(), plane.data, plane.data + plane.total());
  return bytes;
}

DisparityData StoredPicture::data() {
  const std::vector<uint8_t> whole = record();
  header.u32RecordLength = static_cast<uint32_t>(whole.size() - map.total());
  const auto* words = reinterpret_cast<const uint8_t*>(&header);
  // Just the header fields before i32One are copied; the record follows directly after them.
  blob_.assign(words, words + offsetof(DisparityBlobHeader, i32One));
  blob_.insert(blob_.end(), whole.begin(), whole.begin() + header.u32RecordLength);
  return {{PIXEL_GRAY, map.cols, map.rows, {map.data}, {map.cols}}, blob_.data(), static_cast<int32_t>(blob_.size())};
}

cv::Rect StoredPicture::SubjectIn(Size size) {
  // An 80 by 60 map gets columns 24 to 55 and rows 15 to 59, so the subject reaches the bottom
  // edge.
  return {size.width * 3 / 10, size.height / 4, size.width * 4 / 10, size.height - size.height / 4};
}

cv::Rect StoredPicture::CoreIn(Size size) {
  return {size.width * 45 / 100, size.height / 2, size.width / 10, size.height / 3};
}

cv::Rect StoredPicture::BackgroundIn(Size size) {
  return {size.width / 20, size.height / 10, size.width / 8, size.height * 8 / 10};
}

VozirevParam StoredPicture::focusOnSubject(int32_t intensity) const {
  // In a 320 by 240 photo this is (160, 160), inside the rectangle of CoreIn.
  return {{source.i32Width / 2, source.i32Height * 2 / 3}, intensity};
}

double TextureOf(const PlaneImage& image, const cv::Rect& area) {
  const cv::Mat plane = AsCvMat(PlaneImage_Plane(image, 0));
  // The second rectangle lies one column to the right, so the area must end at least one column
  // before the image does.
  return cv::norm(plane(area), plane(area + cv::Point(1, 0)), cv::NORM_L1) / area.area();
}

}  // namespace zeph::test
