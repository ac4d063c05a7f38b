/*
 * Follows a handle from creation to release, mostly by reading the log lines the calls write. The
 * first tests check modes, failed allocations and reset directly. The logging tests then set a
 * level, open a capture, make calls and compare the captured lines. The last test reduces the log
 * of a whole life to step names and compares them, in order, with a fixed list. The log level
 * outlives a single test, so these tests set it back to 0 when they finish.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string_view>

#include "api/session.h"
#include "support/handle.h"
#include "support/no_opencl.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(Lifecycle, ModesChooseTheEngineAndBadOnesLeaveNoHandle) {
  for (const int32_t mode : {1, 2, 3, 4}) {
    const Handle handle(mode);
    // Odd modes get the engine that also computes depth, and modes 3 and 4 get the larger blur
    // limit. Mode 3, for example, has both.
    EXPECT_EQ(handle->hEnhancer->i32Mode, mode % 2 ? kEngineDepthAndRefocus : kEngineRefocusOnly);
    EXPECT_EQ(handle->hEnhancer->i32MaxBlurLevel, mode >= 3 ? 600 : 100);
  }
  for (const int32_t mode : {0, 5, -1}) {
    VozirevSession stale;
    // Starts out non-null, so the check below can tell that a refused mode clears the pointer.
    ZephHandle handle = &stale;
    EXPECT_EQ(VLM_ZEPH_InitEx(&handle, mode, 2), PERR_INVALID_ARG);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(VLM_ZEPH_InitEx(nullptr, 1, 2), PERR_INVALID_ARG);
  EXPECT_EQ(VLM_ZEPH_Uninit(nullptr), POK);
}

TEST(Lifecycle, InitUnwindsFromEveryFailedAllocation) {
  const NoOpenClDriver noDriver;  // the nets make thousands of allocations, which the back end's own tests fail
  const LogCapture quiet;
  ExpectAllocationFailuresSurvived([] {
    ZephHandle handle = nullptr;
    const Result result = VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE);
    // A handle must exist exactly when Init succeeds; a half-built one would show up here as a
    // non-null pointer with an error.
    EXPECT_EQ(handle != nullptr, result == POK);
    // Runs after failures too, where the handle is null and there is nothing to release.
    VLM_ZEPH_Uninit(&handle);
    return result;
  });
}

TEST(Lifecycle, ResetEntersLowLightModeAndForgetsTheCrop) {
  const Handle handle;
  const HDRRect crop{1, 2, 30, 40};
  VLM_ZEPH_SetHDRCaptureParam(handle, &crop);
  EXPECT_EQ(handle->rtHDR, crop);
  EXPECT_EQ(VLM_ZEPH_Reset(handle), POK);
  EXPECT_EQ(handle->i32CaptureMode, VLM_ZEPH_LLS_MODE);
  EXPECT_EQ(handle->rtHDR, Rect{});
  EXPECT_EQ(VLM_ZEPH_Reset(nullptr), PERR_INVALID_ARG);
}

TEST(Logging, EachLevelAddsItsLines) {
  const Handle handle;
  // Level 1 gives three lines and level 2 adds one more; -1 behaves like 0. Ending on 0 leaves
  // logging off for later tests.
  for (const auto& [level, lineCount] : {std::pair{-1, 0u}, {1, 3u}, {2, 4u}, {0, 0u}}) {
    VLM_ZEPH_SetLogLevel(level);
    // Made anew in each pass, so lines from one level do not count towards the next.
    const LogCapture log;
    VLM_ZEPH_SetDOFRangeParam(handle, 1, 50);
    ASSERT_EQ(log.lines().size(), lineCount);
    if (level != 2) continue;
    EXPECT_TRUE(log.lines()[0].text.ends_with("]: VLM_ZEPH_SetDOFRangeParam, begin"));
    // The added line sits between the timer's opening and closing lines and has its own tag.
    EXPECT_EQ(log.lines()[1].tag, "Velmora_SDK_L2");
    EXPECT_EQ(log.lines()[3].tag, "Velmora_SDK_L1");
    EXPECT_EQ(log.count("VLM_ZEPH_SetDOFRangeParam, end cost time "), 1);
  }
}

TEST(Logging, EveryTimedExportOpensAndClosesItsTimer) {
  const Handle handle;
  const ZephHandle h = handle;
  // The calls are refused or change nothing; the timer runs all the same.
  const std::pair<const char*, std::function<void()>> timed[] = {
      {"VLM_ZEPH_Reset", [&] { VLM_ZEPH_Reset(h); }},
      {"VLM_ZEPH_SetProjectId", [&] { VLM_ZEPH_SetProjectId(h, 36); }},
      {"VLM_ZEPH_SetCameraImageInfo", [&] { VLM_ZEPH_SetCameraImageInfo(h, nullptr); }},
      {"VLM_ZEPH_SetMultiCameraImageInfo", [&] { VLM_ZEPH_SetMultiCameraImageInfo(h, nullptr); }},
      {"VLM_ZEPH_SetCaliData", [&] { VLM_ZEPH_SetCaliData(h, nullptr); }},
      {"VLM_ZEPH_SetMultiCaliData", [&] { VLM_ZEPH_SetMultiCaliData(h, nullptr); }},
      {"VLM_ZEPH_SetDistortionCoef", [&] { VLM_ZEPH_SetDistortionCoef(h, nullptr, nullptr); }},
      {"VLM_ZEPH_SetCameraRoll", [&] { VLM_ZEPH_SetCameraRoll(h, 0); }},
      {"VLM_ZEPH_CalcDisparityData", [&] { VLM_ZEPH_CalcDisparityData(h, nullptr, nullptr, nullptr); }},
      {"VLM_ZEPH_CalcMultiDisparityData", [&] { VLM_ZEPH_CalcMultiDisparityData(h, nullptr, nullptr, nullptr); }},
      {"VLM_ZEPH_GetDisparityData", [&] { VLM_ZEPH_GetDisparityData(h, nullptr); }},
      {"VLM_ZEPH_SetKeepSeg", [&] { VLM_ZEPH_SetKeepSeg(h, 1); }},
      {"VLM_ZEPH_SetDOFRangeParam", [&] { VLM_ZEPH_SetDOFRangeParam(h, 0, 0); }},
      {"VLM_ZEPH_Process", [&] { VLM_ZEPH_Process(h, nullptr, nullptr, nullptr, nullptr); }},
      {"VLM_ZEPH_SetProcessMode", [&] { VLM_ZEPH_SetProcessMode(h, 0); }},
      {"VLM_ZEPH_SetVozirevEffectMode", [&] { VLM_ZEPH_SetVozirevEffectMode(h, 0); }},
      {"VLM_ZEPH_SetVozirevEffectIntensity", [&] { VLM_ZEPH_SetVozirevEffectIntensity(h, 0); }},
      {"VLM_ZEPH_SetSpotParma", [&] { VLM_ZEPH_SetRealBlurParam(h, 0, 0, nullptr, 0); }},
      {"VLM_ZEPH_SetSpotParma", [&] { VLM_ZEPH_SetSpotParam(h, nullptr); }},
      {"VLM_ZEPH_SetColorSpotable", [&] { VLM_ZEPH_SetColorSpotable(h, 0); }},
      {"VLM_ZEPH_SetColorSpotable", [&] { VLM_ZEPH_SetBokehType(h, 0); }},
      {"VLM_ZEPH_SetArtBokehMask", [&] { VLM_ZEPH_SetArtBokehMask(h, nullptr); }},
      {"VLM_ZEPH_SetArtBokehDegree", [&] { VLM_ZEPH_SetArtBokehDegree(h, 0); }},
      {"VLM_ZEPH_GetArtBokehState", [&] { VLM_ZEPH_GetArtBokehState(h); }},
      {"VLM_ZEPH_SetArtBokehStateParam", [&] { VLM_ZEPH_SetArtBokehStateParam(h, 10, 60, 3); }},
      {"VLM_ZEPH_GetArtBokehStateParam", [&] { VLM_ZEPH_GetArtBokehStateParam(h, nullptr, nullptr); }},
      {"VLM_ZEPH_SetCaptureMode", [&] { VLM_ZEPH_SetCaptureMode(h, VLM_ZEPH_NORMAL_MODE); }},
      {"VLM_ZEPH_SetCameraRoll", [&] { VLM_ZEPH_SetCaptureParam(h, nullptr); }},
      {"VLM_ZEPH_SetNoiseOnOff", [&] { VLM_ZEPH_SetNoiseOnOff(h, 0); }},
      {"VLM_ZEPH_SetHDRCaptureParam", [&] { VLM_ZEPH_SetHDRCaptureParam(h, nullptr); }},
      {"VLM_ZEPH_Uninit",
       [] {
         // Uses a null handle of its own, because h is still needed after the loop.
         ZephHandle none = nullptr;
         VLM_ZEPH_Uninit(&none);
       }},
  };
  VLM_ZEPH_SetLogLevel(1);
  for (const auto& [name, call] : timed) {
    SCOPED_TRACE(name);
    const LogCapture log;
    call();
    const std::vector<LogLine> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // The timer must enclose the whole call: its opening line comes first and its closing line
    // last, with anything else in between.
    EXPECT_TRUE(lines.front().text.ends_with(std::string("]: ") + name + ", begin")) << lines.front().text;
    EXPECT_TRUE(lines.back().text.find(std::string("]: ") + name + ", end cost time ") != std::string::npos)
        << lines.back().text;
    for (const LogLine& line : lines) EXPECT_EQ(line.tag, "Velmora_SDK_L1");
  }
  // The level is still 1 here, so an empty capture shows that these getters have no timer, not
  // that logging was off.
  const LogCapture log;
  VLM_ZEPH_GetVersion();
  VLM_ZEPH_GetProjectId();
  int32_t width, height;
  VLM_ZEPH_GetImageSizeInCalibration(h, &width, &height, &width, &height);
  VLM_ZEPH_SetLogLevel(0);
  EXPECT_TRUE(log.lines().empty());
}

/// Whether `text` is a thread id, "[TID" digits "]", followed by `rest`.
bool IsThreadThen(std::string_view text, std::string_view rest) {
  constexpr std::string_view kOpen = "[TID";
  if (!text.starts_with(kOpen) || !text.ends_with(rest)) return false;
  // The opening has no "]" and each caller's rest starts with one, so the two cannot overlap and
  // the length cannot wrap below zero. "[TID12] start" with rest "] start" leaves "12".
  const std::string_view digits = text.substr(kOpen.size(), text.size() - kOpen.size() - rest.size());
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The name of a timer's "AUTO_PERFORMANCE_TEST[TID<n>]: <name>, begin", or of a framed call's
/// "<file>:<function>[ ][TID<n>] start"; empty for any other line.
std::string StepName(std::string_view text) {
  constexpr std::string_view kTimer = "AUTO_PERFORMANCE_TEST", kBegin = ", begin";
  if (text.starts_with(kTimer)) {
    const size_t colon = text.find("]: ");
    if (colon == std::string_view::npos || !text.ends_with(kBegin)) return {};
    // The slice includes the closing bracket, so the thread id must fill all the space between the
    // prefix and the colon.
    if (!IsThreadThen(text.substr(kTimer.size(), colon + 1 - kTimer.size()), "]")) return {};
    const size_t start = colon + 3;
    // In "AUTO_PERFORMANCE_TEST[TID12]: VLM_ZEPH_Init, begin" the bracket is at 27, so the name
    // starts at 30 and has 50 - 7 - 30 = 13 characters.
    return start <= text.size() - kBegin.size() ? std::string(text.substr(start, text.size() - kBegin.size() - start))
                                                : std::string();
  }
  const size_t thread = text.find("[TID");
  if (thread == std::string_view::npos || !IsThreadThen(text.substr(thread), "] start")) return {};
  std::string_view name = text.substr(0, thread);
  if (name.ends_with(' ')) name.remove_suffix(1);
  const size_t colon = name.find(':');
  const auto isWord = [](std::string_view word) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    return !word.empty() && std::all_of(word.begin(), word.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  };
  // Both sides of the first colon must be single words. A framed name with "::" fails, as its
  // second part would begin with a colon, so "Bodydetection_Imp::Init" can only come from a timer
  // line.
  if (colon == std::string_view::npos || !isWord(name.substr(0, colon)) || !isWord(name.substr(colon + 1))) return {};
  return std::string(name);
}

/// What each timer and each framed call of a handle's life is named, and the settings of the strong mode.
std::vector<std::string> LifeSteps(bool withOpenCl) {
  // Held in an optional so that the driver stays hidden until the function returns, covering
  // Uninit as well as Init.
  std::optional<NoOpenClDriver> noDriver;
  if (!withOpenCl) noDriver.emplace();  // the portrait net is then missing, which Init only logs
  VLM_ZEPH_SetLogLevel(2);
  const LogCapture log;
  ZephHandle handle = nullptr;
  EXPECT_EQ(VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE_STRONG), POK);
  VLM_ZEPH_Uninit(&handle);
  VLM_ZEPH_SetLogLevel(0);

  std::vector<std::string> steps;
  for (const LogLine& line : log.lines()) {
    if (std::string name = StepName(line.text); !name.empty()) {
      steps.push_back(name);
    } else if (line.text.starts_with("VLMZPH_Set") && line.text.find(":: ") != std::string::npos) {
      steps.push_back(line.text);
    }
  }
  return steps;
}

TEST(Lifecycle, EnginesAreMadeAndEndedInTheirOrder) {
  // The engines end in the order they were made, hand, face, then body, not in reverse. The
  // comparison covers the whole list, so an extra, missing or moved step fails it.
  const std::vector<std::string> expected{
      "VLM_ZEPH_Init", "VLM_ZEPH_Init_Inter", "ZephLens_Imp_Image:VLMZPH_Init", "InitHandDetection",
      "HandDetection_Imp:VHD_Create", "InitFaceDetection", "FaceDetection_Imp:VFD_InitialFaceEngine",
      "Bodydetection_Imp::Init", "ZEPH_InitHLowligth", "Lowlight_Imp:BASE_VNS_Init",
      "VLMZPH_SetMaxBlurLevel:: Maxlevel = 600", "VLMZPH_SetVozirevMethod:: nMethod = 1",
      // and back
      "VLM_ZEPH_Uninit", "ZephLens_Imp_Image:VLMZPH_Uninit", "UnInitHandDetection", "HandDetection_Imp:VHD_Release",
      "UnInitFaceDetection", "Bodydetection_Imp::Uninit"};
  EXPECT_EQ(LifeSteps(true), expected);
  // A missing OpenCL driver must not change which steps run or their order.
  EXPECT_EQ(LifeSteps(false), expected);
}

}  // namespace
}  // namespace zeph::test
