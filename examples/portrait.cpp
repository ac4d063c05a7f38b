// A caller of ZephLens: depth from a stereo pair, then bokeh, effects and a low-light merge.
//
//   zephlens_example OUTPUT_FOLDER                                     a built-in scene
//   zephlens_example OUTPUT_FOLDER LEFT RIGHT [X Y [INTENSITY]]        your own rectified pair
#include <zephlens.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <string>

#include "frame.h"
#include "rectified_calibration.h"
#include "scene.h"

namespace {

// Used for all refocuses of the built-in scene, and for an own pair when INTENSITY is left out;
// ReadNumber accepts 0 to 100 for it.
constexpr int kDefaultIntensity = 80;

// Set in main before anything is saved; Save joins each bare file name to it.
std::filesystem::path outputFolder;

/// Makes a call, prints how long it took, and throws when it fails.
#define CALL(function, ...) Timed(#function, [&] { return function(__VA_ARGS__); })

// The clock covers just the wrapped call, not the printing. PERR_NO_REFOCUS counts as success: the
// line gets a remark, and the caller goes on to save its result. Other codes besides POK become an
// exception that main reports.
template <typename Call>
void Timed(const std::string& name, Call call) {
  const auto start = std::chrono::steady_clock::now();
  const ZephResult result = call();
  const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
  if (result != POK && result != PERR_NO_REFOCUS)
    throw std::runtime_error(name + " failed with " + std::to_string(result));
  std::printf("%-36s %7.1f ms%s\n", name.c_str(), time.count(), result == POK ? "" : "  (the scene needs no blur)");
}

// OpenCV picks the encoder by the name's extension, so each name must end in a known one.
void Save(const char* name, const cv::Mat& picture) {
  const std::string path = outputFolder / name;
  if (!cv::imwrite(path, picture)) throw std::runtime_error("cannot write " + path);
  std::printf("  wrote %s\n", path.c_str());
}

/// The result stays valid until the handle's next one.
DisparityData ComputeDepth(ZephHandle lens, const Frame& left, const Frame& right) {
  const cv::Size size = left.luma.size();
  // The same full size is given twice, taken from the left picture alone, so both pictures must be
  // equally large; RunOwnPair checks that before it comes here.
  const CameraImageInfo crops{size.width, size.height, size.width, size.height};
  const auto blob = RectifiedCalibration(size.width, size.height);
  const CalibrationData calibration{blob.data(), blob.size()};
  CALL(VLM_ZEPH_SetCameraImageInfo, lens, &crops);
  CALL(VLM_ZEPH_SetCaliData, lens, &calibration);

  const FaceInfo noKnownFaces{};
  DisparityData depth;
  CALL(VLM_ZEPH_CalcDisparityData, lens, &left.image, &right.image, &noKnownFaces);
  CALL(VLM_ZEPH_GetDisparityData, lens, &depth);

  const PlaneImage& map = depth.stDepthImage;
  Save("input.png", left.toBgr());
  // This Mat only wraps the library's map, with its pitch as the row step, and copies nothing. It
  // is written out at once, while the map is valid.
  Save("depth.png", cv::Mat(map.i32Height, map.i32Width, CV_8U, map.pPlane[0], map.i32Pitch[0]));
  return depth;
}

// The depth is passed in rather than computed, so one result can serve several focus points and
// effects on the same photo.
void Refocus(ZephHandle lens, const DisparityData& depth, const Frame& photo, cv::Point focus, int intensity,
             const char* name) {
  const VozirevParam param{{focus.x, focus.y}, intensity};
  Frame result(photo.luma.size());
  CALL(VLM_ZEPH_Process, lens, &depth, &photo.image, &param, &result.image);
  Save(name, result.toBgr());
}

void MergeBurst(ZephHandle lens, const std::vector<cv::Mat>& exposures) {
  // All frames are built before any address is taken below; adding one to the vector later could
  // move them and leave the pointers in the set dangling.
  std::vector<Frame> frames(exposures.begin(), exposures.end());
  Save("burst-frame.png", frames[0].toBgr());
  LowLightFrameSet burst{.i32refImgnum = 0};
  // The count doubles as the index: six exposures fill pointers 0 to 5 and leave a count of 6.
  for (Frame& frame : frames) burst.pImages[burst.lFrameNum++] = &frame.image;

  const LowLightCaptureInfo capture{
      .i32Intensity = 60, .i32LightIntensity = 40, .i32SharpenIntensity = 20, .i32CurrentISO = 1600};
  Frame result(frames[0].luma.size());
  // The null stands where a depth could be given; the burst is merged without one.
  CALL(VLM_ZEPH_Enhancement, lens, &burst, &result.image, nullptr, &capture);
  Save("burst-merged.png", result.toBgr());
}

void RunBuiltInScene(ZephHandle lens) {
  const Scene scene = DrawScene();
  const Frame photo(scene.left);
  // Computed once and shared by the four refocuses below. Spot, effect mode and effect intensity
  // are set on the handle, so their order relative to each Refocus decides what a picture shows.
  const DisparityData depth = ComputeDepth(lens, photo, Frame(scene.right));
  const SpotParam brightSpots{3, 64};
  CALL(VLM_ZEPH_SetSpotParam, lens, &brightSpots);
  Refocus(lens, depth, photo, scene.nearFocus, kDefaultIntensity, "focus-near.png");
  Refocus(lens, depth, photo, scene.farFocus, kDefaultIntensity, "focus-far.png");

  // The scene has no face, so the effects take the whole photo and spare only the middle round the focus: the
  // vase's neck smears under zoom.
  CALL(VLM_ZEPH_SetVozirevEffectIntensity, lens, 70);
  CALL(VLM_ZEPH_SetVozirevEffectMode, lens, ZEPH_EFFECT_SPIN);
  Refocus(lens, depth, photo, scene.nearFocus, kDefaultIntensity, "spin.png");
  CALL(VLM_ZEPH_SetVozirevEffectMode, lens, ZEPH_EFFECT_ZOOM);
  Refocus(lens, depth, photo, scene.nearFocus, kDefaultIntensity, "zoom.png");

  // Comes after the last use of depth, and before the burst, which has no use for the earlier
  // settings.
  CALL(VLM_ZEPH_Reset, lens);
  MergeBurst(lens, ShootBurst(scene.left, 6));
}

cv::Mat ReadPicture(const std::string& path) {
  const cv::Mat picture = cv::imread(path);
  if (picture.empty()) throw std::runtime_error("cannot read a picture from " + path);
  if (std::min(picture.cols, picture.rows) < 200) throw std::runtime_error(path + " is smaller than 200 x 200");
  // Clears the lowest bit of each side to make it even: 1201 x 801 becomes 1200 x 800. The limit
  // of 200 is even itself, so trimming cannot go below it.
  return picture({0, 0, picture.cols & ~1, picture.rows & ~1});
}

int ReadNumber(const std::string& text, const char* what, int highest) {
  int value = -1;
  const char* end = text.data() + text.size();
  // The whole text must be consumed, so "12x" fails. Empty text and a number too large for an int
  // also stop at the end, but leave value at -1, which the range check refuses.
  if (std::from_chars(text.data(), end, value).ptr == end && value >= 0 && value <= highest) return value;
  throw std::runtime_error(cv::format("%s must be a whole number from 0 to %d, not '%s'", what, highest, text.c_str()));
}

void RunOwnPair(ZephHandle lens, const std::vector<std::string>& arguments) {
  const size_t count = arguments.size();
  // X and Y come only as a pair, so three arguments are refused.
  if (count != 2 && count != 4 && count != 5) throw std::runtime_error("give LEFT RIGHT [X Y [INTENSITY]], or nothing");
  const Frame left(ReadPicture(arguments[0])), right(ReadPicture(arguments[1]));
  if (left.luma.size() != right.luma.size()) throw std::runtime_error("the two pictures differ in size");
  cv::Point focus = left.luma.size() / 2;
  // Checked against the loaded, trimmed picture: for a width of 1200, X may be 0 to 1199.
  if (count >= 4)
    focus = {ReadNumber(arguments[2], "X", left.luma.cols - 1), ReadNumber(arguments[3], "Y", left.luma.rows - 1)};
  const int intensity = count == 5 ? ReadNumber(arguments[4], "INTENSITY", 100) : kDefaultIntensity;
  Refocus(lens, ComputeDepth(lens, left, right), left, focus, intensity, "focus.png");
}

}  // namespace

int main(int argc, char** argv) {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  ZephHandle lens = nullptr;
  int status = 0;
  try {
    if (argc < 2) throw std::runtime_error("give an output folder");
    // The assignment happens inside the argument, so the folder is both stored and created before
    // the first Save. A folder that exists already is kept.
    std::filesystem::create_directories(outputFolder = argv[1]);
    CALL(VLM_ZEPH_Init, &lens, ZEPH_MODE_CAPTURE);
    argc == 2 ? RunBuiltInScene(lens) : RunOwnPair(lens, {argv + 2, argv + argc});
  } catch (const std::exception& error) {
    std::printf("error: %s\n", error.what());
    status = 1;
  }
  // Reached after success and after an exception alike, so the handle is released on either path.
  VLM_ZEPH_Uninit(&lens);
  return status;
}
