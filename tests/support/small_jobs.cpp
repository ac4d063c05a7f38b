/*
 * Runs depth, refocus and enhancement on small synthetic frames through the library's public
 * calls, and returns each result code with the output bytes. The inputs are made once in the
 * constructor, so repeated jobs start from the same data. The output of a depth job is what
 * refocus takes as `stored`, and both rely on the same layout of map and blob.
 */
#include "support/small_jobs.h"

#include "support/calibration_blob.h"

namespace zeph::test {
namespace {

constexpr int32_t kIntensity = 70;

// Copies only the visible width of each row, so padding never enters the bytes.
void Append(std::vector<uint8_t>& bytes, const PlaneImage& image) {
  for (int plane = 0; plane < 4; ++plane) {
    const View<uint8_t> pixels = PlaneImage_Plane(image, plane);
    for (int y = 0; y < pixels.height; ++y) bytes.insert(bytes.end(), pixels.row(y), pixels.row(y) + pixels.width);
  }
}

// After a failure the bytes stay empty, as the image may hold nothing meaningful.
JobOutput Output(ZephResult result, const PlaneImage& image) {
  JobOutput output{result};
  if (result == POK) Append(output.bytes, image);
  return output;
}

}  // namespace

SmallJobs::SmallJobs()
    : calibration_(CalibrationBlob(IdealPair(kPairSize))),
      pair_(RenderStereoScene(CardScene(kPairSize))),
      burst_(MakeBurst({.size = kBurstSize, .noise = 6})) {}

ZephResult SmallJobs::setUpCameras(ZephHandle handle) const {
  const CameraImageInfo crops{kPairSize.width, kPairSize.height, kPairSize.width, kPairSize.height};
  // The struct wants a mutable pointer, hence the cast; it points into the member, not at a copy.
  const CalibrationData calibration{const_cast<uint8_t*>(calibration_.data()),
                                    static_cast<int32_t>(calibration_.size())};
  const ZephResult result = VLM_ZEPH_SetCameraImageInfo(handle, &crops);
  return result != POK ? result : VLM_ZEPH_SetCaliData(handle, &calibration);
}

JobOutput SmallJobs::depth(ZephHandle handle, bool withFace) const {
  const Rect face{140, 90, 180, 130};
  const int32_t upright = 1;
  // Without a face only the count changes to 0; the pointers stay valid.
  const FaceInfo faces{0, &face, &upright, withFace ? 1 : 0};
  JobOutput output{VLM_ZEPH_CalcDisparityData(handle, &pair_.main, &pair_.aux, &faces)};
  DisparityData data{};
  if (output.result == POK) output.result = VLM_ZEPH_GetDisparityData(handle, &data);
  if (output.result != POK) return output;
  // The size is stored because refocus derives from it where the map ends and the blob begins.
  output.map = PlaneImage_Size(data.stDepthImage);
  Append(output.bytes, data.stDepthImage);
  output.bytes.insert(output.bytes.end(), data.pBlobData, data.pBlobData + data.i32BlobDataSize);
  return output;
}

JobOutput SmallJobs::refocus(ZephHandle handle, const JobOutput& stored, int32_t effect) const {
  // A copy, because the struct takes mutable pointers and `stored` is const.
  std::vector<uint8_t> bytes = stored.bytes;
  // The map was stored without padding, so its stride equals its width and a 160 x 120 map puts
  // the blob at byte 19200.
  const size_t mapBytes = static_cast<size_t>(stored.map.width) * stored.map.height;
  const DisparityData data{{PIXEL_GRAY, stored.map.width, stored.map.height, {bytes.data()}, {stored.map.width}},
                           bytes.data() + mapBytes,
                           static_cast<int32_t>(bytes.size() - mapBytes)};
  const Size size = kPairSize;
  const VozirevParam focus{{size.width / 2, size.height / 2}, kIntensity};
  TestImage photo(PIXEL_NV21, size.width, size.height);
  // The first failure skips the remaining calls and becomes the result.
  ZephResult result = VLM_ZEPH_SetVozirevEffectMode(handle, effect);
  if (result == POK) result = VLM_ZEPH_SetVozirevEffectIntensity(handle, kIntensity);
  if (result == POK) result = VLM_ZEPH_Process(handle, &data, &pair_.main, &focus, &photo);
  return Output(result, photo);
}

JobOutput SmallJobs::enhance(ZephHandle handle) const {
  // The job works on its own copies, so whatever the call does to its frames leaves `burst_`
  // intact for the next run.
  std::vector<TestImage> frames;
  LowLightFrameSet set{static_cast<int64_t>(burst_.frames.size()), -1};
  for (const TestImage& frame : burst_.frames) {
    TestImage& copy = frames.emplace_back(frame.u32Format, frame.i32Width, frame.i32Height);
    for (int plane = 0; plane < 4; ++plane) View_Copy(frame.plane(plane), copy.plane(plane));
  }
  // The addresses are taken only once the vector is complete, since emplace_back may move earlier
  // elements.
  for (size_t i = 0; i < frames.size(); ++i) set.pImages[i] = &frames[i];
  const LowLightCaptureInfo capture{.ptFocus = {kBurstSize.width / 2, kBurstSize.height / 2},
                                    .i32Intensity = 60,
                                    .i32LightIntensity = 40,
                                    .i32SharpenIntensity = 30};
  TestImage merged(PIXEL_NV21, kBurstSize.width, kBurstSize.height);
  return Output(VLM_ZEPH_Enhancement(handle, &set, &merged, nullptr, &capture), merged);
}

}  // namespace zeph::test
