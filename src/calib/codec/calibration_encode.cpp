#include "calib/codec/calibration_encode.h"

#include <bit>
#include <cstring>
#include <numbers>

#include "calib/codec/stereo_payload.h"
#include "calib/geometry/rotation.h"

namespace zeph {
namespace {

constexpr int kV2ShortInputBytes = 3102;

/// `count` consecutive values of a record, from `from` on, go to the output from `to` on.
struct FieldRun {
  int to, from, count;
};

template <typename T>
T Load(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// ---- The dual camera's blob. `to` counts words and `from` bytes. ----

constexpr int kBlobCameras = 2;
constexpr int kBlobSetStart = kV2HeaderWords + kBlobCameras * kV2CameraWords;
constexpr int kBlobPayloadWords = kBlobSetStart + kV2LongSetWords;

constexpr FieldRun kBlobHeaderFields[] = {
    {1, 4, 3},                  // the version between two opaque words
    {6, 24, 1},  {7, 550, 2},   // words per set, and two opaque words
    {9, 36, 1},  {10, 558, 2},  // the main camera's entry
    {12, 48, 1}, {13, 566, 2},  // the aux camera's entry
};

constexpr FieldRun kBlobSetFields[] = {
    {0, 60, 54},  // the part shared with short sets,
    {2, 574, 2},
    {39, 586, 1},  // of which three words come from elsewhere
    {58, 92, 1},
    {59, 108, 2},  // main: one opaque word, p1, p2
    {65, 140, 1},
    {66, 156, 2},  // aux: the same
    {kV2LongLayout.tilt, 292, 3},
    {kV2LongLayout.shift, 304, 3},
    {77, 208, 2},
};

/// These are 16-bit integers in the blob.
constexpr FieldRun kBlobIntrinsics[] = {{kV2LongLayout.main.intrinsics, 276, 4},
                                        {kV2LongLayout.aux.intrinsics, 284, 4}};

/// Three words that repeat the rotation vector as if it were in degrees. No reader uses them.
constexpr int kScaledTiltWord = 71;

Result CALDATALIB_EncodeOemBlob(const uint8_t* blob, CalibrationBlock& block) {
  // Opaque words are moved as integers, so that no bit pattern is disturbed.
  std::array<uint32_t, kBlobPayloadWords> payload{};
  uint32_t* set = &payload[kBlobSetStart];
  const auto asWord = [](double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); };

  payload[kV2PayloadWordsAt] = asWord(kBlobPayloadWords);
  payload[kV2CameraCountAt] = asWord(kBlobCameras);
  payload[kV2SetCountAt] = asWord(1);
  for (const auto& [to, from, count] : kBlobHeaderFields) std::memcpy(&payload[to], blob + from, count * sizeof *set);
  for (const auto& [to, from, count] : kBlobSetFields) std::memcpy(&set[to], blob + from, count * sizeof *set);
  for (const auto& [to, from, count] : kBlobIntrinsics) {
    for (int i = 0; i < count; ++i) set[to + i] = asWord(Load<uint16_t>(blob + from + i * sizeof(uint16_t)));
  }
  for (int i = 0; i < 3; ++i) {
    set[kScaledTiltWord + i] = asWord(std::bit_cast<float>(set[kV2LongLayout.tilt + i]) * std::numbers::pi / 180);
  }
  return CALDATALIB_WriteItem(kCalibTagStereoV2, payload.data(), sizeof payload, block);
}

// ---- A colour and a time-of-flight camera. `to` counts doubles and `from` floats. ----

using RgbTofValues = std::array<double, kRgbTofValueCount>;

constexpr double kRgbTofMarker = 55;
constexpr FieldRun kRgbTofRotation{23, 43, 3};
constexpr FieldRun kRgbTofFields[] = {
    {1, 1, 2},                  // opaque
    {3, 19, 8},                 // depth camera: fx, fy, cx, cy, skew, k1, k2, k3
    {11, 29, 10},               // its size; the colour camera's eight values
    {21, 41, 2},                // the colour camera's size
    {32, 46, 8},                // the translation, between three and two opaque values
    {40, 55, 2},                // opaque
    {42, 7, 2},   {44, 54, 1},  // greatest and least depth, and a third value
    {45, 18, 1},  {46, 13, 2},  // opaque
};
constexpr std::array kTripleRecordOffsets{740, 1260, 1780};

RgbTofValues ConvertRgbTof(const uint8_t* record) {
  const auto field = [&](int index) -> double { return Load<float>(record + index * sizeof(float)); };
  RgbTofValues values{kRgbTofMarker};
  for (const auto& [to, from, count] : kRgbTofFields) {
    for (int i = 0; i < count; ++i) values[to + i] = field(from + i);
  }
  const int first = kRgbTofRotation.from;
  const Mat3D rotation = CALDATALIB_RotVecToMat({field(first), field(first + 1), field(first + 2)});
  std::copy(rotation.begin(), rotation.end(), &values[kRgbTofRotation.to]);
  return values;
}

Result CALDATALIB_EncodeRgbTof(const uint8_t* record, CalibrationBlock& block) {
  const RgbTofValues values = ConvertRgbTof(record);
  return CALDATALIB_WriteItem(kCalibTagRgbTof, values.data(), sizeof values, block);
}

Result CALDATALIB_EncodeRgbTofTriple(const uint8_t* records, CalibrationBlock& block) {
  std::array<RgbTofValues, kTripleRecordOffsets.size()> values;
  std::array<CalibPayload, kTripleRecordOffsets.size()> payloads;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = ConvertRgbTof(records + kTripleRecordOffsets[i]);
    payloads[i] = {kCalibTagRgbTof, values[i].data(), sizeof values[i]};
  }
  return CALDATALIB_WriteBlock(payloads, block);
}

struct Converter {
  int32_t type;
  int32_t inputBytes;
  Result wrongSize;
  Result (*convert)(const uint8_t* input, CalibrationBlock& block);
};

constexpr Converter kConverters[] = {
    {kCalibTypeRgbTofTriple, kRgbTofTripleBytes, CALDATA_ERR_INPUT_SIZE, CALDATALIB_EncodeRgbTofTriple},
    {kCalibTypeRgbTof, kRgbTofCalibrationBytes, PERR_INVALID_ARG, CALDATALIB_EncodeRgbTof},
    {kCalibTypeOemBlob, kOemCalibBlobBytes, CALDATA_ERR_INPUT_SIZE, CALDATALIB_EncodeOemBlob},
};

}  // namespace

Result VLM_CALDATALIB_Encode4OEM(int32_t type, const void* input, int32_t inputSize, void* block, int32_t blockSize) {
  if (type == kCalibTypeV2Short && blockSize == kCalibBlockBytes && inputSize != 0 && inputSize != kV2ShortInputBytes) {
    return CALDATA_ERR_INPUT_SIZE;
  }
  for (const Converter& converter : kConverters) {
    if (converter.type != type) continue;
    if (inputSize != converter.inputBytes) return converter.wrongSize;
    if (!input || !block || blockSize != kCalibBlockBytes) return PERR_INVALID_ARG;
    CalibrationBlock encoded;
    RETURN_IF_FAILED(converter.convert(static_cast<const uint8_t*>(input), encoded));
    std::memcpy(block, encoded.data(), encoded.size());
    return POK;
  }
  return PERR_INVALID_ARG;
}

}  // namespace zeph
