// Runs the three jobs on small drawn captures, and depth and refocus on damaged calibrations and blobs, and writes
// every input, every output and every call's result (calls.txt) to a folder, so that two builds of the library (say,
// for two processors) can be compared file by file. It needs nothing but the library.
//
//   zephlens_jobs OUTPUT_FOLDER
//
// A file is named for what it holds, its size and its layout: `right-refocus-384x288.nv21` holds the luma rows and then
// the interleaved chroma rows, without padding. The drawing is integer arithmetic only, so the inputs are the same
// bytes on every processor.
#include <zephlens.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rectified_calibration.h"

namespace {

struct Size {
  int width, height;
};

/// Depth and refocus at right angles, the effects and the low-light merge are tried on the small size. A diagonal
/// baseline needs the larger one: on smaller pictures (960 x 720 and below) its canvas is refused with PERR_BAD_STATE.
constexpr Size kSmall{384, 288}, kLarge{1120, 840};
constexpr int kBurstFrames = 4;

std::filesystem::path outputFolder;

/// Every call's result, in order, for calls.txt.
std::string callLog;

ZephResult Record(const std::string& call, ZephResult result) {
  callLog += call + " " + std::to_string(result) + "\n";
  return result;
}

void Check(const std::string& call, ZephResult result) {
  if (Record(call, result) != POK && result != PERR_NO_REFOCUS) throw std::runtime_error(call + " failed");
}

void Write(const std::string& name, const uint8_t* bytes, size_t size) {
  std::ofstream file(outputFolder / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!file) throw std::runtime_error("cannot write " + name);
}

using Lens = std::unique_ptr<VozirevSession, void (*)(ZephHandle)>;

/// A new handle, freed when it goes.
Lens OpenLens() {
  ZephHandle handle = nullptr;
  Check("VLM_ZEPH_Init", VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE));
  return {handle, [](ZephHandle owned) { VLM_ZEPH_Uninit(&owned); }};
}

std::string SizeName(int width, int height) {
  char text[32];
  std::snprintf(text, sizeof text, "-%dx%d", width, height);
  return text;
}

/// An NV21 picture that owns its planes, which have no padding.
struct Picture {
  explicit Picture(Size pictureSize)
      : size(pictureSize), bytes(size_t{1} * pictureSize.width * pictureSize.height * 3 / 2) {}

  uint8_t* luma() { return bytes.data(); }
  uint8_t* chroma() { return bytes.data() + size_t{1} * size.width * size.height; }
  PlaneImage image() { return {PIXEL_NV21, size.width, size.height, {luma(), chroma()}, {size.width, size.width}}; }

  void save(const std::string& name) {
    Write(name + SizeName(size.width, size.height) + ".nv21", bytes.data(), bytes.size());
  }

  Size size;
  std::vector<uint8_t> bytes;
};

// ---- Drawing ----------------------------------------------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

/// Value noise from 0 to 255: blocks of several sizes, each blended bilinearly between its corners. The sum is kept
/// positive over the pictures and a margin of 64 around them.
int Texture(int x, int y, uint32_t seed) {
  constexpr int kMargin = 64;
  x += kMargin, y += kMargin;
  int sum = 0;
  for (const int cell : {3, 8, 21}) {
    const int cellX = x / cell, cellY = y / cell, alongX = x % cell, alongY = y % cell;
    const auto corner = [&](int dx, int dy) { return static_cast<int>(Hash(cellX + dx, cellY + dy, seed) & 255); };
    const int top = corner(0, 0) * (cell - alongX) + corner(1, 0) * alongX;
    const int bottom = corner(0, 1) * (cell - alongX) + corner(1, 1) * alongX;
    sum += (top * (cell - alongY) + bottom * alongY) / (cell * cell);
  }
  return sum / 3;
}

/// The card covers the middle of the picture.
bool OnCard(int x, int y, Size size) {
  return 3 * x >= size.width && 24 * x < 17 * size.width && 18 * y >= 5 * size.height && 6 * y < 5 * size.height;
}

/// Where the card's focus is.
ZephPoint CardCentre(Size size) { return {size.width * 25 / 48, size.height * 5 / 9}; }

/// Small lights in rows over the upper half.
bool OnLight(int x, int y, Size size) {
  const int dx = (x + 480) % 48 - 24, dy = (y + 400) % 40 - 20;
  return 9 * y < 5 * size.height && dx * dx + dy * dy <= 9;
}

/// Luma, V and U of the scene at (x, y), on the card or on the wall of lights far behind it.
void SceneColour(int x, int y, Size size, bool card, uint8_t yvu[3]) {
  if (card) {
    yvu[0] = static_cast<uint8_t>(60 + Texture(x, y, 2) / 2);
    yvu[1] = 170, yvu[2] = 100;
  } else if (OnLight(x, y, size)) {
    yvu[0] = 252, yvu[1] = 136, yvu[2] = 120;
  } else {
    yvu[0] = static_cast<uint8_t>(30 + Texture(x, y, 1) * 3 / 5);
    yvu[1] = static_cast<uint8_t>(110 + Texture(x, y, 3) / 16);
    yvu[2] = static_cast<uint8_t>(140 - Texture(x, y, 4) / 16);
  }
}

/// A shift in whole pixels.
struct Offset {
  int x, y;
};

/// How the auxiliary camera sees the two layers of the scene, for one image degree.
struct Baseline {
  const char* name;
  int degree;
  Size size;
  Offset card, wall;     ///< what the main camera sees at p, the auxiliary one sees at p - offset
  float toAuxX, toAuxY;  ///< the calibration's translation, 20 along the degree
};

constexpr Baseline kBaselines[] = {
    {"right", 0, kSmall, {14, 0}, {3, 0}, -20, 0},
    {"above", 90, kSmall, {0, -14}, {0, -3}, 0, 20},
    {"diagonal", 30, kLarge, {35, -20}, {9, -5}, -17.320508f, 10},  // disparities of 40 and 10
};

/// What a camera sees at (x, y) of a picture of `size`: with `baseline`, the auxiliary one, and without, the main one.
void Seen(int x, int y, Size size, const Baseline* baseline, uint8_t yvu[3]) {
  const Offset none{0, 0}, card = baseline ? baseline->card : none, wall = baseline ? baseline->wall : none;
  const bool onCard = OnCard(x + card.x, y + card.y, size);
  const Offset layer = onCard ? card : wall;
  SceneColour(x + layer.x, y + layer.y, size, onCard, yvu);
}

/// A small xorshift generator, for noise that is the same everywhere.
struct Noise {
  /// From -amplitude to amplitude, roughly bell-shaped.
  int next(int amplitude) {
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      sum += static_cast<int>(state % (2 * amplitude + 1)) - amplitude;
    }
    return sum / 2;
  }

  uint32_t state;
};

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

/// The scene as Seen, shifted by `shift`, darkened to `gain` / 256, with luma noise of `noise`.
Picture Draw(Size size, const Baseline* baseline, Offset shift, int gain, int noise, uint32_t seed) {
  Picture picture(size);
  Noise random{seed};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      uint8_t yvu[3];
      Seen(x + shift.x, y + shift.y, size, baseline, yvu);
      picture.luma()[y * size.width + x] = Clamp(yvu[0] * gain / 256 + random.next(noise));
      if (x % 2 == 0 && y % 2 == 0) {
        uint8_t* chroma = picture.chroma() + (y / 2) * size.width + x;
        chroma[0] = yvu[1], chroma[1] = yvu[2];
      }
    }
  }
  return picture;
}

// ---- The jobs ---------------------------------------------------------------------------------------------------

DisparityData ComputeDepth(ZephHandle lens, const Baseline& baseline, Picture& main, Picture& aux) {
  const auto [width, height] = baseline.size;
  const CameraImageInfo crops{width, height, width, height};
  const auto blob = RectifiedCalibration(width, height, baseline.toAuxX, baseline.toAuxY);
  const CalibrationData calibration{blob.data(), static_cast<int32_t>(blob.size())};
  Check("VLM_ZEPH_SetCameraImageInfo", VLM_ZEPH_SetCameraImageInfo(lens, &crops));
  Check("VLM_ZEPH_SetCaliData", VLM_ZEPH_SetCaliData(lens, &calibration));

  const FaceInfo noKnownFaces{.i32ImgDegree = baseline.degree};
  const PlaneImage mainImage = main.image(), auxImage = aux.image();
  DisparityData depth;
  Check("VLM_ZEPH_CalcDisparityData", VLM_ZEPH_CalcDisparityData(lens, &mainImage, &auxImage, &noKnownFaces));
  Check("VLM_ZEPH_GetDisparityData", VLM_ZEPH_GetDisparityData(lens, &depth));

  const PlaneImage& map = depth.stDepthImage;
  std::vector<uint8_t> mapBytes;
  for (int y = 0; y < map.i32Height; ++y) {
    const uint8_t* row = map.pPlane[0] + ptrdiff_t{y} * map.i32Pitch[0];
    mapBytes.insert(mapBytes.end(), row, row + map.i32Width);
  }
  const std::string prefix = baseline.name;
  Write(prefix + "-depth" + SizeName(map.i32Width, map.i32Height) + ".gray", mapBytes.data(), mapBytes.size());
  Write(prefix + "-disparity.blob", depth.pBlobData, static_cast<size_t>(depth.i32BlobDataSize));
  return depth;
}

void Refocus(ZephHandle lens, const DisparityData& depth, Picture& photo, int effect, const std::string& name) {
  Check("VLM_ZEPH_SetVozirevEffectMode", VLM_ZEPH_SetVozirevEffectMode(lens, effect));
  const VozirevParam param{CardCentre(photo.size), 80};
  const PlaneImage source = photo.image();
  Picture result(photo.size);
  PlaneImage destination = result.image();
  Check("VLM_ZEPH_Process", VLM_ZEPH_Process(lens, &depth, &source, &param, &destination));
  result.save(name);
}

/// Refocuses from a copy of the blob in which every 97th byte after the header is flipped.
void RefocusDamagedBlob(ZephHandle lens, const DisparityData& depth, Picture& photo, const std::string& name) {
  constexpr size_t kHeaderBytes = 19 * 4, kStride = 97;
  std::vector<uint8_t> blob(depth.pBlobData, depth.pBlobData + depth.i32BlobDataSize);
  for (size_t at = kHeaderBytes; at < blob.size(); at += kStride) blob[at] ^= 0x5A;
  DisparityData damaged = depth;
  damaged.pBlobData = blob.data();
  const VozirevParam param{CardCentre(photo.size), 80};
  const PlaneImage source = photo.image();
  Picture result(photo.size);
  PlaneImage destination = result.image();
  Record("VLM_ZEPH_Process " + name, VLM_ZEPH_Process(lens, &damaged, &source, &param, &destination));
  result.save(name);
}

/// Depth and refocus, with the effects if asked; each capture has a handle of its own, since the first depth fixes the
/// calibration.
void RunCapture(const Baseline& baseline, bool withEffects) {
  Picture main = Draw(baseline.size, nullptr, {0, 0}, 256, 2, 1),
          aux = Draw(baseline.size, &baseline, {0, 0}, 256, 2, 2);
  const std::string prefix = std::string(baseline.name) + "-";
  main.save(prefix + "main");
  aux.save(prefix + "aux");

  const Lens owner = OpenLens();
  ZephHandle lens = owner.get();
  const DisparityData depth = ComputeDepth(lens, baseline, main, aux);
  const SpotParam brightSpots{3, 128};
  Check("VLM_ZEPH_SetSpotParam", VLM_ZEPH_SetSpotParam(lens, &brightSpots));
  Refocus(lens, depth, main, ZEPH_EFFECT_NONE, prefix + "refocus");
  if (!withEffects) return;
  Check("VLM_ZEPH_SetVozirevEffectIntensity", VLM_ZEPH_SetVozirevEffectIntensity(lens, 70));
  Refocus(lens, depth, main, ZEPH_EFFECT_SPIN, prefix + "spin");
  Refocus(lens, depth, main, ZEPH_EFFECT_ZOOM, prefix + "zoom");
  RefocusDamagedBlob(lens, depth, main, prefix + "damaged-blob-refocus");
}

/// Fields of a calibration that no camera module would send.
struct Damage {
  const char* name;
  size_t offset;
  float values[3];
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kHuge = 1e30f;
constexpr Damage kDamages[] = {
    {"translation-nan", 304, {kNaN, 0, 0}},   {"translation-huge", 304, {-kHuge, kHuge, 0}},
    {"rotation-huge", 292, {0, 100, -kHuge}}, {"distortion-huge", 228, {kHuge, -kHuge, kHuge}},
    {"main-size-odd", 116, {-384, 1e9f, 0}},
};

/// Whatever the library makes of a damaged calibration, it must make the same of it everywhere.
void RunDamagedCalibrations() {
  const Baseline& baseline = kBaselines[0];
  Picture main = Draw(baseline.size, nullptr, {0, 0}, 256, 2, 1),
          aux = Draw(baseline.size, &baseline, {0, 0}, 256, 2, 2);
  const PlaneImage mainImage = main.image(), auxImage = aux.image();
  const auto [width, height] = baseline.size;
  const CameraImageInfo crops{width, height, width, height};
  for (const Damage& damage : kDamages) {
    auto blob = RectifiedCalibration(width, height);
    std::memcpy(&blob[damage.offset], damage.values, sizeof damage.values);
    const CalibrationData calibration{blob.data(), static_cast<int32_t>(blob.size())};
    const std::string name = damage.name;

    const Lens owner = OpenLens();
    ZephHandle lens = owner.get();
    Check("VLM_ZEPH_SetCameraImageInfo", VLM_ZEPH_SetCameraImageInfo(lens, &crops));
    const FaceInfo noKnownFaces{};
    DisparityData depth;
    if (Record("VLM_ZEPH_SetCaliData " + name, VLM_ZEPH_SetCaliData(lens, &calibration)) != POK ||
        Record("VLM_ZEPH_CalcDisparityData " + name,
               VLM_ZEPH_CalcDisparityData(lens, &mainImage, &auxImage, &noKnownFaces)) != POK ||
        Record("VLM_ZEPH_GetDisparityData " + name, VLM_ZEPH_GetDisparityData(lens, &depth)) != POK)
      continue;
    Write(name + "-disparity.blob", depth.pBlobData, static_cast<size_t>(depth.i32BlobDataSize));
  }
}

/// Without the depth: frames this small are registered as a whole, which takes no mask of the subject.
void MergeBurst() {
  constexpr Offset kShake[kBurstFrames] = {{0, 0}, {3, -2}, {-4, 1}, {2, 5}};
  std::vector<Picture> frames;
  std::vector<PlaneImage> images(kBurstFrames);
  LowLightFrameSet burst{.lFrameNum = kBurstFrames, .i32refImgnum = 0};
  for (int index = 0; index < kBurstFrames; ++index) {
    frames.push_back(Draw(kSmall, nullptr, kShake[index], 128, 8, 100 + index));
    frames.back().save("burst-" + std::to_string(index));
    images[index] = frames.back().image();
    burst.pImages[index] = &images[index];
  }
  const LowLightCaptureInfo capture{.ptFocus = CardCentre(kSmall),
                                    .i32Intensity = 60,
                                    .i32LightIntensity = 40,
                                    .i32SharpenIntensity = 20,
                                    .i32CurrentISO = 1600};
  Picture result(kSmall);
  PlaneImage destination = result.image();

  const Lens lens = OpenLens();
  Check("VLM_ZEPH_Enhancement", VLM_ZEPH_Enhancement(lens.get(), &burst, &destination, nullptr, &capture));
  result.save("merged");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(outputFolder = argv[1]);
    for (const Baseline& baseline : kBaselines) RunCapture(baseline, &baseline == kBaselines);
    MergeBurst();
    RunDamagedCalibrations();
    Write("calls.txt", reinterpret_cast<const uint8_t*>(callLog.data()), callLog.size());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 1;
  }
  return 0;
}
