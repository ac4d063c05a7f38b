// The three jobs through the exported functions, as a camera application calls them, at 3 and 12 megapixels.
//
// Each benchmark reports, besides its wall time:
// - `peak_MB`: how far the resident memory of the process rises above what it held before the job, caller's images
//   excluded. The heap is trimmed first, so that memory freed by earlier jobs cannot hide a rise, and the kernel's
//   high-water mark is reset (/proc/self/clear_refs), so it covers everything: heap, thread stacks, OpenCV's buffers.
//   For depth, refocus and low light the figure covers Init, the camera setup and the job on a fresh handle;
//   `repeat_peak_MB` covers the job alone, on a handle that has done it before.
// - `<name>_ms`: one more run with the library's log on, summing what its scope timers report for each name, and
//   `stage_<name>_ms` the time up to each line with which the engine ends a stage; those under a millisecond are left
//   out.
// The `Digest` benchmark prints a hash of every job's output instead, so that a change meant only for speed can show
// that it keeps every byte: compare its label before and after.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>

#include "platform/log.h"
#include "support/burst.h"
#include "support/calibration_blob.h"
#include "support/scene_renderer.h"
#include "zephlens.h"

namespace zeph::test {
namespace {

constexpr int kBurstFrames = 6;
constexpr int kEffectLevel = 70;
constexpr int kIntensity = 70;
constexpr int kLogAllTimers = 2;

int64_t StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

/// The rise of resident memory during `job`, in megabytes. -1 where the kernel's high-water mark cannot be reset: it
/// would hold the peak of the whole run, the drawing of the captures included.
template <typename Job>
double PeakRiseMegabytes(const Job& job) {
  malloc_trim(0);
  const int64_t before = StatusKilobytes("VmRSS");
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) return -1;
  job();
  return static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024;
}

struct TimedLine {
  std::chrono::steady_clock::time_point time;
  std::string text;
};

std::mutex timedLinesMutex;
std::vector<TimedLine> timedLines;

/// What the library logs while `job` runs, with the time of each line.
template <typename Job>
std::vector<TimedLine> TimedLog(const Job& job) {
  timedLines.clear();
  Log_SetSink([](LogPriority, const char*, const char* text) {
    const std::lock_guard lock(timedLinesMutex);
    timedLines.push_back({std::chrono::steady_clock::now(), text});
  });
  VLM_ZEPH_SetLogLevel(kLogAllTimers);
  const auto start = std::chrono::steady_clock::now();
  job();
  VLM_ZEPH_SetLogLevel(0);
  Log_SetSink(nullptr);
  std::vector<TimedLine> lines = std::move(timedLines);
  lines.insert(lines.begin(), {start, ""});
  return lines;
}

/// Milliseconds while `job` runs: of each scope timer, summed by name, and of each stage of the engine, from the line
/// that ends the stage before it (or from the start of the job) to the line that ends it.
template <typename Job>
std::map<std::string, double> StageMilliseconds(const Job& job) {
  static const std::regex timerEnd(R"(AUTO_PERFORMANCE_TEST\[TID\d+\]: (\S+), end cost time (-?\d+)ms)");
  static const std::regex stageEnd(R"(^(\w+)( all)? end \n?$)");
  const std::vector<TimedLine> lines = TimedLog(job);
  std::map<std::string, double> stages;
  auto previousStage = lines.front().time;
  for (const TimedLine& line : lines) {
    std::smatch match;
    if (std::regex_search(line.text, match, timerEnd)) stages[match[1].str() + "_ms"] += std::stod(match[2].str());
    if (std::regex_search(line.text, match, stageEnd)) {
      stages["stage_" + match[1].str() + (match[2].matched ? "_all" : "") + "_ms"] +=
          std::chrono::duration<double, std::milli>(line.time - previousStage).count();
      previousStage = line.time;
    }
  }
  return stages;
}

void ReportStages(benchmark::State& state, const std::map<std::string, double>& stages) {
  for (const auto& [name, milliseconds] : stages) {
    if (milliseconds > 0) state.counters[name] = milliseconds;
  }
}

template <typename Call>
double SecondsOf(const Call& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A drawn capture of one size: the pair, its calibration, its stored depth and a hand-held burst. Built once.
/// The refocus renders the stored depth on a handle of the refocus mode, as a gallery does.
struct Capture {
  explicit Capture(Size size)
      : frames(RenderStereoScene(CardScene(size))),
        calibration(CalibrationBlob(IdealPair(size))),
        burst(MakeBurst({.size = size, .shifts = {{0, 0}, {4, -2}, {-6, 2}, {2, 8}, {-4, -6}, {8, 4}}})),
        scratch(MakeBurst({.size = size, .shifts = std::vector<cv::Point2d>(kBurstFrames)}).frames),
        output(PIXEL_NV21, size.width, size.height) {}

  static Capture& Of(Size size) {
    static std::map<std::pair<int, int>, std::unique_ptr<Capture>> captures;
    auto& capture = captures[{size.width, size.height}];
    if (!capture) capture = std::make_unique<Capture>(size);
    return *capture;
  }

  Size size() const { return PlaneImage_Size(frames.main); }

  Result setUp(ZephHandle handle) const {
    const CameraImageInfo crops{size().width, size().height, size().width, size().height};
    const CalibrationData data{calibration.data(), static_cast<int32_t>(calibration.size())};
    RETURN_IF_FAILED(VLM_ZEPH_SetCameraImageInfo(handle, &crops));
    return VLM_ZEPH_SetCaliData(handle, &data);
  }

  /// Depth into `stored`, which keeps it beyond the handle's next call.
  Result depth(ZephHandle handle) {
    const FaceInfo noFaces{};
    RETURN_IF_FAILED(VLM_ZEPH_CalcDisparityData(handle, &frames.main, &frames.aux, &noFaces));
    DisparityData data{};
    RETURN_IF_FAILED(VLM_ZEPH_GetDisparityData(handle, &data));
    const PlaneImage& levels = data.stDepthImage;
    levelBytes.assign(levels.pPlane[0], levels.pPlane[0] + int64_t{levels.i32Pitch[0]} * levels.i32Height);
    blobBytes.assign(data.pBlobData, data.pBlobData + data.i32BlobDataSize);
    storedLevels = levels;
    storedLevels.pPlane[0] = levelBytes.data();
    return POK;
  }

  Result refocus(ZephHandle handle, int32_t effect) {
    if (blobBytes.empty()) {
      ZephHandle first = nullptr;
      Result result = VLM_ZEPH_Init(&first, ZEPH_MODE_CAPTURE);
      if (result == POK) result = setUp(first);
      if (result == POK) result = depth(first);
      VLM_ZEPH_Uninit(&first);
      RETURN_IF_FAILED(result);
    }
    RETURN_IF_FAILED(VLM_ZEPH_SetVozirevEffectMode(handle, effect));
    RETURN_IF_FAILED(VLM_ZEPH_SetVozirevEffectIntensity(handle, kEffectLevel));
    const DisparityData data{storedLevels, blobBytes.data(), static_cast<int32_t>(blobBytes.size())};
    const VozirevParam focus{{size().width / 2, size().height / 2}, kIntensity};
    return VLM_ZEPH_Process(handle, &data, &frames.main, &focus, &output);
  }

  /// The burst is copied into scratch frames first, which the merge may overwrite.
  void restoreBurst() {
    for (int index = 0; index < kBurstFrames; ++index) {
      for (int plane = 0; plane < 2; ++plane) View_Copy(burst.frames[index].plane(plane), scratch[index].plane(plane));
    }
  }

  Result lowLight(ZephHandle handle) {
    LowLightFrameSet set{kBurstFrames, 0, {}};
    for (int index = 0; index < kBurstFrames; ++index) set.pImages[index] = &scratch[index];
    const LowLightCaptureInfo capture{.i32Intensity = 40, .i32CurrentISO = 800};
    return VLM_ZEPH_Enhancement(handle, &set, &output, nullptr, &capture);
  }

  StereoFrames frames;
  std::vector<uint8_t> calibration;
  Burst burst;
  std::vector<TestImage> scratch;
  TestImage output;
  std::vector<uint8_t> levelBytes, blobBytes;
  PlaneImage storedLevels{};
};

Size SizeOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

/// A handle that ends with the scope.
struct Lens {
  explicit Lens(int32_t mode = ZEPH_MODE_CAPTURE) { initResult = VLM_ZEPH_Init(&handle, mode); }
  ~Lens() { VLM_ZEPH_Uninit(&handle); }
  ZephHandle handle = nullptr;
  Result initResult;
};

void Init(benchmark::State& state) {
  for (auto _ : state) {
    const Lens lens;
    if (lens.initResult != POK) state.SkipWithError("Init failed");
  }
  state.counters["peak_MB"] = PeakRiseMegabytes([] { const Lens lens; });
  ReportStages(state, StageMilliseconds([] { const Lens lens; }));
}

/// Times `job(capture, handle)` on one handle of `mode` set up for the capture, which `prepare` readies untimed.
template <typename Job, typename Prepare>
void TimeJob(benchmark::State& state, int32_t mode, const Job& job, const Prepare& prepare) {
  Capture& capture = Capture::Of(SizeOf(state));
  const auto fresh = [&] {
    const Lens lens(mode);
    prepare(capture);
    if (lens.initResult != POK || capture.setUp(lens.handle) != POK || job(capture, lens.handle) != POK)
      state.SkipWithError("the job failed");
  };
  fresh();  // the first depth of a handle also computes its rectification, and the stored depth is made
  const Lens lens(mode);
  if (capture.setUp(lens.handle) != POK || job(capture, lens.handle) != POK) state.SkipWithError("the job failed");
  for (auto _ : state) {
    prepare(capture);
    Result result = POK;
    state.SetIterationTime(SecondsOf([&] { result = job(capture, lens.handle); }));
    if (result != POK) state.SkipWithError("the job failed");
  }
  state.counters["peak_MB"] = PeakRiseMegabytes(fresh);
  prepare(capture);
  state.counters["repeat_peak_MB"] = PeakRiseMegabytes([&] { job(capture, lens.handle); });
  ReportStages(state, StageMilliseconds([&] {
                 prepare(capture);
                 job(capture, lens.handle);
               }));
}

const auto kNothing = [](Capture&) {};

void Depth(benchmark::State& state) {
  TimeJob(
      state, ZEPH_MODE_CAPTURE, [](Capture& capture, ZephHandle handle) { return capture.depth(handle); }, kNothing);
}

void Refocus(benchmark::State& state, int32_t effect) {
  TimeJob(
      state, ZEPH_MODE_REFOCUS,
      [effect](Capture& capture, ZephHandle handle) { return capture.refocus(handle, effect); }, kNothing);
}

void LowLight(benchmark::State& state) {
  TimeJob(
      state, ZEPH_MODE_CAPTURE, [](Capture& capture, ZephHandle handle) { return capture.lowLight(handle); },
      [](Capture& capture) { capture.restoreBurst(); });
}

void AtBothSizes(benchmark::internal::Benchmark* job) {
  job->Args({2000, 1500})->Args({4000, 3000})->ArgNames({"width", "height"});
  job->UseManualTime()->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

BENCHMARK(Init)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Depth)->Apply(AtBothSizes);
BENCHMARK_CAPTURE(Refocus, Plain, ZEPH_EFFECT_NONE)->Apply(AtBothSizes);
BENCHMARK_CAPTURE(Refocus, Spin, ZEPH_EFFECT_SPIN)->Apply(AtBothSizes);
BENCHMARK_CAPTURE(Refocus, Zoom, ZEPH_EFFECT_ZOOM)->Apply(AtBothSizes);
BENCHMARK(LowLight)->Apply(AtBothSizes);

uint64_t Fnv1a(uint64_t hash, const uint8_t* bytes, int64_t count) {
  for (int64_t index = 0; index < count; ++index) hash = (hash ^ bytes[index]) * 0x100000001B3;
  return hash;
}

uint64_t DigestOf(const PlaneImage& image) {
  uint64_t hash = 0xCBF29CE484222325;
  for (int plane = 0; plane < 2; ++plane) {
    const ConstView<uint8_t> view = PlaneImage_Plane(image, plane);
    for (int y = 0; y < view.height; ++y) hash = Fnv1a(hash, view.row(y), view.width);
  }
  return hash;
}

/// The hash of each job's output, as the label.
void Digest(benchmark::State& state) {
  Capture& capture = Capture::Of(SizeOf(state));
  std::string label;
  const auto add = [&](const char* name, uint64_t hash) {
    char text[40];
    std::snprintf(text, sizeof text, "%s=%016llx ", name, static_cast<unsigned long long>(hash));
    label += text;
  };
  for (auto _ : state) {
    label.clear();
    {
      const Lens lens;
      if (capture.setUp(lens.handle) != POK || capture.depth(lens.handle) != POK) state.SkipWithError("depth failed");
      add("levels", Fnv1a(0xCBF29CE484222325, capture.levelBytes.data(), std::ssize(capture.levelBytes)));
      add("blob", Fnv1a(0xCBF29CE484222325, capture.blobBytes.data(), std::ssize(capture.blobBytes)));
    }
    for (const auto& [name, effect] :
         {std::pair{"plain", ZEPH_EFFECT_NONE}, {"spin", ZEPH_EFFECT_SPIN}, {"zoom", ZEPH_EFFECT_ZOOM}}) {
      const Lens lens(ZEPH_MODE_REFOCUS);
      const Result result =
          capture.setUp(lens.handle) == POK ? capture.refocus(lens.handle, effect) : Result{PERR_GENERAL};
      if (result != POK) state.SkipWithError(("refocus failed: " + std::to_string(result)).c_str());
      add(name, DigestOf(capture.output));
    }
    const Lens lens;
    capture.restoreBurst();
    if (capture.setUp(lens.handle) != POK || capture.lowLight(lens.handle) != POK)
      state.SkipWithError("low light failed");
    add("lowlight", DigestOf(capture.output));
  }
  state.SetLabel(label);
}

BENCHMARK(Digest)->Args({1000, 750})->Args({4000, 3000})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeph::test
