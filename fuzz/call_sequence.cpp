// Exported calls in any order on one handle, with odd images: formats, sizes, pitches and missing planes chosen by the
// input, and records that are null, empty or out of range. The machine seems to have no OpenCL driver, so that a
// capture with a face fails at once rather than building device programs; sides stay within a few hundred pixels.
#include <deque>
#include <iterator>
#include <vector>

#include "harness.h"
#include "platform/opencl_driver.h"
#include "zephlens.h"

using namespace zeph;
using namespace zeph::fuzz;

namespace {

// A run ends after this many calls even if input is left over.
constexpr int kMaxCalls = 16;
// Limits widths directly; freely chosen heights stop at three quarters of it, 180.
constexpr int kMaxSide = 240;

// PIXEL_NV21 fills two of the eleven slots, so it comes up more often than any other format.
constexpr uint32_t kFormats[] = {PIXEL_NV21, PIXEL_NV21,   PIXEL_NV12, PIXEL_BGR24,       PIXEL_RGB24, PIXEL_I420,
                                 PIXEL_GRAY, PIXEL_GRAY16, PIXEL_YUYV, PIXEL_RAW10RGGB16, 0x1234};

/// An image with its choices, and a descriptor that may lose a plane or a side. A format or side of 0 is chosen too.
struct OddImage {
  OddImage(FuzzInput& input, uint32_t format = 0, int32_t width = 0, int32_t height = 0)
      : pixels(Choose(input, format, width, height)) {
    // A copy of the descriptor: the damage below touches this one alone, and pixels.image keeps
    // the true format and sides for later images to match.
    image = pixels.image;
    // Values 0 to 2 drop a plane, 3 negates the width and 4 clears the pitch; the remaining eleven
    // of sixteen leave the image whole.
    const int damage = input.number(0, 15);
    if (damage < 3) image.pPlane[damage] = nullptr;
    if (damage == 3) image.i32Width = -image.i32Width;
    if (damage == 4) image.i32Pitch[0] = 0;
  }

  // The choices are taken one by one: the order of a call's arguments is not fixed.
  static FuzzImage Choose(FuzzInput& input, uint32_t format, int32_t width, int32_t height) {
    // A value given by the caller uses up no input, so fixed and free images read different
    // amounts.
    if (!format) format = input.pick(std::span<const uint32_t>(kFormats));
    if (!width) width = input.number(1, kMaxSide);
    if (!height) height = input.number(1, kMaxSide * 3 / 4);
    // One value in eight asks for -2; the others read a second number for a change of 0 to 9.
    const int32_t pitchChange = input.number(0, 7) == 0 ? -2 : input.number(0, 9);
    return FuzzImage(format, width, height, pitchChange, input.number(0, 255));
  }

  // Declared before image because the constructor fills image from it. The planes in image are
  // those of pixels, so an OddImage must outlive the call that receives it.
  FuzzImage pixels;
  PlaneImage image;
};

/// What stays from call to call on the one handle.
struct Sequence {
  ZephHandle handle = nullptr;
  DisparityData depth{};
  // Follows the latest fetch: a failed one clears it, and Refocus and MergeBurst then pass a null
  // depth.
  bool hasDepth = false;
  // Kept here because ComputeDepthWithCamera hands over the same bytes again; it is empty until
  // SetCalibration has run.
  std::vector<uint8_t> calibration;
};

void SetCameras(Sequence& run, FuzzInput& input) {
  // Ranges start at -1, so negative and zero sides occur beside usable ones. The braces fix the
  // order in which the numbers are read, left to right.
  const CameraImageInfo crops{input.number(-1, 400), input.number(-1, 300), input.number(-1, 400),
                              input.number(-1, 300)};
  // One value in sixteen passes null instead of the record.
  VLM_ZEPH_SetCameraImageInfo(run.handle, input.number(0, 15) ? &crops : nullptr);
}

void SetCalibration(Sequence& run, FuzzInput& input) {
  // The length can fall on either side of the 760 bytes that the example's RectifiedCalibration
  // makes.
  const std::span<const uint8_t> bytes = input.bytes(input.number(0, 800));
  run.calibration.assign(bytes.begin(), bytes.end());
  const CalibrationData data{run.calibration.data(), static_cast<int32_t>(run.calibration.size())};
  VLM_ZEPH_SetCaliData(run.handle, &data);
}

void ComputeDepth(Sequence& run, FuzzInput& input) {
  const OddImage main(input);
  const bool sameSize = input.flag();
  // Matches the undamaged descriptor, since main.image may have a negated width. The zeros in the
  // other case let the second image choose for itself.
  const OddImage aux(input, sameSize ? main.pixels.image.u32Format : 0, sameSize ? main.pixels.image.i32Width : 0,
                     sameSize ? main.pixels.image.i32Height : 0);
  ZephRect faces[3];
  int32_t orients[3];
  // Only this many entries of the two arrays are filled, and the same count goes into the record,
  // so the unset rest lies outside what it describes.
  const int32_t faceCount = input.number(0, 3);
  for (int i = 0; i < faceCount; ++i) {
    // Images reach at most 240 x 180, so a rectangle may start before the image or end beyond it.
    faces[i] = {input.number(-20, 260), input.number(-20, 200), input.number(-20, 260), input.number(-20, 200)};
    orients[i] = input.number(0, 5);
  }
  // 45 is the one angle here that is not a quarter turn.
  const FaceInfo info{input.pick({0, 90, 180, 270, 45}), faces, orients, faceCount};
  VLM_ZEPH_CalcDisparityData(run.handle, &main.image, &aux.image, input.number(0, 15) ? &info : nullptr);
}

void FetchDepth(Sequence& run) { run.hasDepth = VLM_ZEPH_GetDisparityData(run.handle, &run.depth) == POK; }

void Refocus(Sequence& run, FuzzInput& input) {
  // The stored depth as it was, cut short, without its blob, or none at all.
  DisparityData data = run.depth;
  // data is a shallow copy, so the changes to its fields end with this call and run.depth stays
  // whole for the next. Values 0 and 5 to 7 leave it as fetched; 3 claims one row more than the
  // map has.
  const int damage = input.number(0, 7);
  if (damage == 1) data.i32BlobDataSize /= 2;
  if (damage == 2) data.pBlobData = nullptr;
  if (damage == 3) data.stDepthImage.i32Height += 1;
  const DisparityData* given = damage == 4 || !run.hasDepth ? nullptr : &data;

  OddImage source(input);
  const VozirevParam param{{input.number(-10, 250), input.number(-10, 190)}, input.number(-5, 105)};
  // Three kinds of target: a separate image of the source's format and size, the source itself, or
  // an image with its own format and size for the scaling call. Matching again uses the undamaged
  // descriptor, so the target's own damage is the only difference.
  switch (input.number(0, 2)) {
    case 0: {
      OddImage target(input, source.pixels.image.u32Format, source.pixels.image.i32Width,
                      source.pixels.image.i32Height);
      VLM_ZEPH_Process(run.handle, given, &source.image, &param, &target.image);
      break;
    }
    case 1:
      VLM_ZEPH_Process(run.handle, given, &source.image, &param, &source.image);
      break;
    default: {
      OddImage target(input);
      VLM_ZEPH_ProcessAutoScale(run.handle, given, &source.image, &param, &target.image);
    }
  }
}

void MergeBurst(Sequence& run, FuzzInput& input) {
  const uint32_t format = input.pick(std::span<const uint32_t>(kFormats));
  const int32_t width = input.number(1, kMaxSide), height = input.number(1, kMaxSide * 3 / 4);
  // A deque does not move its elements when it grows at the end, so the pointers stored in the set
  // stay valid; a vector could move them.
  std::deque<OddImage> frames;
  // The count is 0 to 5 and the reference -2 to 4, so the reference may lie outside the frames, as
  // with 2 frames and reference 4.
  LowLightFrameSet set{input.number(0, 5), input.number(-2, 4)};
  // Bounded by the size of the pointer array as well as by the chosen count.
  for (int i = 0; i < std::min<int64_t>(set.lFrameNum, ZEPH_MAX_FRAMES); ++i) {
    set.pImages[i] = &frames.emplace_back(input, format, width, height).image;
  }
  // Frames and destination share one format and size; each still takes its own pitch, seed and
  // damage.
  OddImage destination(input, format, width, height);
  const LowLightCaptureInfo capture{{input.number(-10, 250), input.number(-10, 190)},
                                    input.number(-5, 105),
                                    input.number(-5, 105),
                                    input.number(-5, 105),
                                    input.number(0, 12800)};
  VLM_ZEPH_Enhancement(run.handle, &set, &destination.image, input.flag() && run.hasDepth ? &run.depth : nullptr,
                       input.number(0, 15) ? &capture : nullptr);
}

void ChangeSetting(Sequence& run, FuzzInput& input) {
  ZephHandle handle = run.handle;
  // Read before the switch, so it uses up input even in the cases that ignore it.
  const int32_t value = input.number(-2, 110);
  // Cases 0 to 16 are named and 17 falls to the default. A new case needs a wider range here, or
  // the default would no longer be reached.
  switch (input.number(0, 17)) {
    case 0:
      VLM_ZEPH_SetVozirevEffectMode(handle, input.number(-1, 6));
      break;
    case 1:
      VLM_ZEPH_SetVozirevEffectIntensity(handle, value);
      break;
    case 2: {
      const SpotParam spots{input.number(-1, 6), input.number(-1, 256)};
      VLM_ZEPH_SetSpotParam(handle, &spots);
      break;
    }
    case 3:
      VLM_ZEPH_SetBokehType(handle, input.number(-1, 2));
      break;
    case 4:
      VLM_ZEPH_SetProcessMode(handle, input.number(-1, 2));
      break;
    case 5:
      VLM_ZEPH_SetCaptureMode(handle, input.number(-1, 5));
      break;
    case 6: {
      const HDRRect rect{input.number(-20, 260), input.number(-20, 200), input.number(-20, 260),
                         input.number(-20, 200)};
      VLM_ZEPH_SetHDRCaptureParam(handle, &rect);
      break;
    }
    case 7:
      VLM_ZEPH_SetDOFRangeParam(handle, input.flag(), value);
      break;
    case 8: {
      const int32_t side = input.pick({71, 142, 70, 1});
      // Either a grey image or, with format 0, any entry of kFormats; the side is fixed, so the
      // shape is square.
      const OddImage shape(input, input.flag() ? PIXEL_GRAY : 0, side, side);
      VLM_ZEPH_SetArtBokehMask(handle, &shape.image);
      break;
    }
    case 9:
      VLM_ZEPH_SetArtBokehDegree(handle, input.number(-1, 4));
      break;
    case 10:
      VLM_ZEPH_SetColorSpotable(handle, input.flag());
      VLM_ZEPH_SetNoiseOnOff(handle, input.flag());
      break;
    case 11: {
      const CaptureParam capture{input.number(-1, 4), input.number(-1, 12800)};
      VLM_ZEPH_SetCaptureParam(handle, &capture);
      break;
    }
    case 12:
      VLM_ZEPH_SetKeepSeg(handle, input.flag());
      VLM_ZEPH_SetCameraRoll(handle, input.number(-1, 4));
      break;
    case 13:
      VLM_ZEPH_SetProjectId(handle, input.pick({36, 37, 0}));
      break;
    case 14: {
      float main[11], aux[11];
      // Whole numbers divided by 100 give coefficients from -3.00 to 3.00 in steps of 0.01, all
      // finite.
      for (float& coefficient : main) coefficient = static_cast<float>(input.number(-300, 300)) / 100;
      for (float& coefficient : aux) coefficient = static_cast<float>(input.number(-300, 300)) / 100;
      VLM_ZEPH_SetDistortionCoef(handle, main, aux);
      break;
    }
    case 15: {
      const int32_t area = input.number(-1, 31), brightness = input.number(-1, 101), count = input.number(-1, 6);
      VLM_ZEPH_SetArtBokehStateParam(handle, area, brightness, count);
    } break;
    case 16: {
      int32_t values[4];
      // The two getters with output pointers each receive one null among them; the values written
      // are not read afterwards.
      VLM_ZEPH_GetImageSizeInCalibration(handle, &values[0], &values[1], &values[2], nullptr);
      VLM_ZEPH_GetArtBokehStateParam(handle, &values[3], nullptr);
      VLM_ZEPH_GetArtBokehState(handle);
      break;
    }
    default: {
      const int32_t data[2] = {value, value};
      // The two integers take 8 bytes, so the sizes describe all of the data, half of it or none.
      VLM_ZEPH_SetRealBlurParam(handle, value, value, data, input.pick({8, 4, 0}));
    }
  }
}

/// The depth camera: its crops and calibration, then a capture with its depth and infrared images.
void ComputeDepthWithCamera(Sequence& run, FuzzInput& input) {
  const CameraCropInfo color{input.number(-1, 400), input.number(-1, 300), input.number(-1, 400), input.number(-1, 300),
                             ZEPH_CAMERA_COLOR};
  const CameraCropInfo depthCrop{input.number(-1, 400), input.number(-1, 300), input.number(-1, 160),
                                 input.number(-1, 120), input.pick({ZEPH_CAMERA_DEPTH, ZEPH_CAMERA_IR, 5})};
  // Two entries are set and the third is null, so a count of 3 includes the null one, while -1 and
  // 0 describe no entries.
  const MultiCameraImageInfo crops{input.number(-1, 3), {&color, &depthCrop, nullptr}};
  VLM_ZEPH_SetMultiCameraImageInfo(run.handle, &crops);

  // 316 is the length that fuzz/depth_calibration.cpp gives as kept by the library; 512 is longer
  // and 100 shorter. The vector starts as zeros, so if fewer bytes come from the input, the tail
  // stays zero.
  std::vector<uint8_t> record(input.pick({316, 512, 100}));
  const std::span<const uint8_t> recordBytes = input.bytes(record.size());
  std::copy(recordBytes.begin(), recordBytes.end(), record.begin());
  // Reuses whatever SetCalibration stored last, which may be empty, so the order of calls in a run
  // decides what the stereo pair gets.
  const CameraCalibration stereo{run.calibration.data(), static_cast<int32_t>(run.calibration.size()),
                                 ZEPH_CAMERA_COLOR};
  const CameraCalibration depth{record.data(), static_cast<int32_t>(record.size()), ZEPH_CAMERA_DEPTH};
  const MultiCalibrationData calibrations{input.number(-1, 3), {&stereo, &depth, nullptr}};
  VLM_ZEPH_SetMultiCaliData(run.handle, &calibrations);

  const OddImage main(input, PIXEL_NV21),
      aux(input, PIXEL_NV21, main.pixels.image.i32Width, main.pixels.image.i32Height);
  // Half of the choices fix 16-bit grey; the 0 leaves the format to OddImage, so the depth image
  // may have any format in the table.
  const uint32_t depthFormat = input.flag() ? PIXEL_GRAY16 : 0;
  const int32_t depthWidth = input.number(1, 160), depthHeight = input.number(1, 120);
  const OddImage depthImage(input, depthFormat, depthWidth, depthHeight);
  // Takes the depth image's true sides, so the two differ in size only when damage negates a
  // width.
  const OddImage infrared(input, PIXEL_GRAY16, depthImage.pixels.image.i32Width, depthImage.pixels.image.i32Height);
  const AuxImage entries[] = {
      {ZEPH_IMAGE_COLOR, &aux.image}, {ZEPH_IMAGE_DEPTH, &depthImage.image}, {ZEPH_IMAGE_IR, &infrared.image}};
  // Three entries are set, so a count of 4 takes in the null one at the end.
  const AuxImageList list{input.number(0, 4), {&entries[0], &entries[1], &entries[2], nullptr}};
  const FaceInfo faces{0};
  VLM_ZEPH_CalcMultiDisparityData(run.handle, &main.image, &list, &faces);
}

/// The calls that an input chooses from, by number.
using Call = void (*)(Sequence&, FuzzInput&);
// The position is the number read from the input, so inserting or reordering entries changes what
// a saved input does; appending also changes the range it is read from. The lambdas adapt calls
// that need no further input.
constexpr Call kCalls[] = {
    SetCameras,
    SetCalibration,
    ComputeDepth,
    [](Sequence& run, FuzzInput&) { FetchDepth(run); },
    Refocus,
    MergeBurst,
    ChangeSetting,
    [](Sequence& run, FuzzInput&) { VLM_ZEPH_Reset(run.handle); },
    ComputeDepthWithCamera,
};

}  // namespace

void fuzz::FuzzOne(FuzzInput& input) {
  // A static initialiser runs once per process, on the first input and so before the first handle
  // is made. The loader is static too, since its address is handed over and must stay valid after
  // the lambda returns.
  static const bool withoutOpenCl = [] {
    static constexpr OclDynamicLoader kFindsNothing{[](const char*, int) -> void* { return nullptr; }};
    qvOclSetDynamicLoader(&kFindsNothing);
    return true;
  }();
  (void)withoutOpenCl;

  // A new handle and empty state for each input, so an outcome does not depend on the inputs run
  // before it.
  Sequence run;
  if (VLM_ZEPH_Init(&run.handle, input.pick({ZEPH_MODE_CAPTURE, ZEPH_MODE_REFOCUS, ZEPH_MODE_CAPTURE_STRONG,
                                             ZEPH_MODE_REFOCUS_STRONG})) != POK) {
    return;
  }
  // Stops early once the input is used up; a call that has started still runs to its end.
  for (int calls = 0; calls < kMaxCalls && !input.empty(); ++calls) {
    const auto call = kCalls[input.number(0, static_cast<int32_t>(std::size(kCalls)) - 1)];
    call(run, input);
  }
  VLM_ZEPH_Uninit(&run.handle);
}
