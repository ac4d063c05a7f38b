/*
 * Decodes a stereo payload, bare or taken from a calibration block, into tilt, shift, and the
 * distortion and intrinsics of two cameras. The payload is copied into a fixed word buffer and its
 * header read; the version then settles how camera ids are written, and only after that is the
 * requested set located, checked against the camera list and read. A step that fails ends the
 * decoding before any output is written. The length of the payload, not that of the buffer, bounds
 * the set.
 */
#include "calib/codec/calibration_decode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "calib/codec/calibration_block.h"
#include "calib/codec/folded_size.h"
#include "calib/codec/stereo_payload.h"

namespace zeph {
namespace {

constexpr int kMinPayloadBytes = 316;  // two cameras and one short set
constexpr int kMaxPayloadWords = 1024;
constexpr int kMaxCameras = 10;
constexpr int kMaxSets = 16;

using Words = std::span<const uint32_t>;

enum class NumberForm { kInteger, kFloat };

struct Header {
  int32_t version, cameraCount, setCount, setWords;
};

// `words` points into the payload, so a set must not outlive the buffer it was found in.
struct ParameterSet {
  Words words;
  int32_t idA, idB;
};

/// A float is truncated; one that no integer can hold gives nothing.
std::optional<int32_t> WholeNumber(uint32_t word, NumberForm form) {
  if (form == NumberForm::kInteger) return static_cast<int32_t>(word);
  const auto value = std::bit_cast<float>(word);
  // NaN fails both comparisons. The upper bound is exclusive because 2^31 itself does not fit an
  // int32_t, and converting it would be undefined.
  if (value >= -0x1p31f && value < 0x1p31f) return static_cast<int32_t>(value);
  return std::nullopt;
}

std::optional<Header> ReadHeader(Words payload, NumberForm form) {
  const auto wordWithin = [&](int index, int32_t low, int32_t high) {
    const std::optional<int32_t> value = WholeNumber(payload[index], form);
    return value && *value >= low && *value <= high ? value : std::nullopt;
  };
  const auto words = wordWithin(kV2PayloadWordsAt, 1, kMaxPayloadWords);
  const auto version = WholeNumber(payload[kV2VersionAt], form);
  const auto cameras = wordWithin(kV2CameraCountAt, 2, kMaxCameras);
  const auto sets = wordWithin(kV2SetCountAt, 1, kMaxSets);
  const auto setWords = WholeNumber(payload[kV2SetWordsAt], form);
  // An empty `setWords` differs from both sizes and is refused here too. The declared length must
  // cover the header, the cameras and the sets.
  if (!words || !version || !cameras || !sets || (setWords != kV2ShortSetWords && setWords != kV2LongSetWords) ||
      *words < kV2HeaderWords + kV2CameraWords * *cameras + *setWords * *sets) {
    return std::nullopt;
  }
  return Header{*version, *cameras, *sets, *setWords};
}

std::optional<Header> CALDATALIB_ParseV2Header(Words payload) {
  if (payload.size_bytes() < kMinPayloadBytes) return std::nullopt;
  const std::optional<Header> header = ReadHeader(payload, NumberForm::kInteger);
  // The forms do not get mixed up: a float count of 2 has the bits 0x40000000, which as an integer
  // is far above kMaxCameras, and an integer 2 read as a float truncates to 0.
  return header ? header : ReadHeader(payload, NumberForm::kFloat);
}

/// How this version writes camera ids; nothing for an unknown version, or one that has no sets of this size.
std::optional<NumberForm> CameraIdForm(const Header& header) {
  // The family is taken from the thousands, and a 12 may also stand in the hundred thousands:
  // 12003 and 1200345 both mean float ids, while 2005 is family 2, known only with long sets.
  const int family = header.version / 1000 % 10000;
  if (family == 12 || header.version / 100000 % 10000 == 12) return NumberForm::kFloat;
  const bool known = header.setWords == kV2ShortSetWords ? family == 0 : family == 1 || family == 2;
  return known ? std::optional(NumberForm::kInteger) : std::nullopt;
}

bool CALDATALIB_FindV2Camera(Words payload, const Header& header, NumberForm idForm, int32_t id) {
  for (int camera = 0; camera < header.cameraCount; ++camera) {
    if (WholeNumber(payload[kV2HeaderWords + camera * kV2CameraWords], idForm) == id) return true;
  }
  return false;
}

/// A set that lies within the payload and names two different cameras of it.
std::optional<ParameterSet> CALDATALIB_GetV2Set(Words payload, const Header& header, NumberForm idForm, int setIndex) {
  if (setIndex < 0 || setIndex >= header.setCount) return std::nullopt;
  const size_t start = kV2HeaderWords + kV2CameraWords * header.cameraCount + header.setWords * setIndex;
  // This also bounds the camera entries, which lie before the sets and are searched below.
  if (start + header.setWords > payload.size()) return std::nullopt;

  const Words words = payload.subspan(start, header.setWords);
  const auto idA = WholeNumber(words[0], idForm), idB = WholeNumber(words[1], idForm);
  const auto isListed = [&](int32_t id) { return CALDATALIB_FindV2Camera(payload, header, idForm, id); };
  if (!idA || !idB || idA == idB || !isListed(*idA) || !isListed(*idB)) return std::nullopt;
  return ParameterSet{words, *idA, *idB};
}

// Such ids may stand in the camera list; only decoding a set that uses one is refused.
bool IsReservedCameraId(int32_t id) { return id == 0 || id == 9; }

StereoCalibParams ReadParams(Words set) {
  const V2SetLayout& layout = set.size() == kV2LongSetWords ? kV2LongLayout : kV2ShortLayout;
  const auto at = [&](int index) { return std::bit_cast<float>(set[index]); };
  const auto triple = [&](int first) { return std::array{at(first), at(first + 1), at(first + 2)}; };
  const auto intrinsics = [&](const V2CameraLayout& camera) {
    const int first = camera.intrinsics;
    return std::array{at(first), at(first + 1), at(first + 2), at(first + 3)};
  };
  const auto distortion = [&](const V2CameraLayout& camera) {
    const auto k = [&](int number) { return at(camera.radial + number - 1); };
    const auto p = [&](int axis) { return CalibValue_Fold(at(camera.tangential + axis), at(camera.imageSize + axis)); };
    // The tangential pair goes between k2 and k3, the coefficient order that OpenCV uses.
    return std::array{k(1), k(2), p(0), p(1), k(3), k(4), k(5), k(6)};
  };
  // The order must match the members of StereoCalibParams, as nothing here names them.
  return {triple(layout.tilt),    triple(layout.shift),    distortion(layout.main),
          distortion(layout.aux), intrinsics(layout.main), intrinsics(layout.aux)};
}

bool IsFinite(const StereoCalibParams& params) {
  // This views the struct as plain floats, so a member of another type would be tested as if it
  // were one.
  const auto values = std::bit_cast<std::array<float, sizeof params / sizeof(float)>>(params);
  return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

Result DecodePayload(Words payload, bool raw, int setIndex, StereoCalibParams& params, DecodedSetInfo* info) {
  std::optional<Header> header = CALDATALIB_ParseV2Header(payload);
  const std::optional<NumberForm> idForm = header ? CameraIdForm(*header) : std::nullopt;
  if (!idForm) return PERR_INVALID_ARG;
  if (raw && idForm == NumberForm::kFloat) {
    // Bare payloads of these versions offer one set, and the short ones two cameras, whatever their header says.
    if (setIndex != 0) return PERR_INVALID_ARG;
    // The camera count also places the set: with 2 it is read right after the second camera entry,
    // even if the header lists more. The set count of 1 is what `info` reports.
    if (header->setWords == kV2ShortSetWords) header->cameraCount = 2, header->setCount = 1;
  }

  const std::optional<ParameterSet> set = CALDATALIB_GetV2Set(payload, *header, *idForm, setIndex);
  if (!set || IsReservedCameraId(set->idA) || IsReservedCameraId(set->idB)) return PERR_INVALID_ARG;
  const StereoCalibParams decoded = ReadParams(set->words);
  if (!IsFinite(decoded)) return PERR_INVALID_ARG;

  params = decoded;
  if (info) *info = {set->idA, set->idB, header->setCount};
  return POK;
}

}  // namespace

Result VLM_CALDATALIB_Decode_Multi_V2_F30(const void* data, int32_t size, bool raw, int32_t setIndex,
                                          StereoCalibParams& params, DecodedSetInfo* info) {
  if (!data || size < kMinPayloadBytes) return PERR_INVALID_ARG;
  std::array<uint32_t, kMaxPayloadWords> payload{};
  // Bytes of a bare payload beyond the buffer's 4096 are ignored.
  int32_t payloadBytes = std::min<int32_t>(size, sizeof payload);
  if (raw) {
    std::memcpy(payload.data(), data, payloadBytes);
  } else {
    // `size` is that of the block here, and payloadBytes becomes that of its first payload.
    RETURN_IF_FAILED(CALDATALIB_ReadItemBytes(data, size, payload.data(), sizeof payload, &payloadBytes, 0));
  }
  // One to three bytes after the last whole word are dropped.
  return DecodePayload({payload.data(), payloadBytes / sizeof(uint32_t)}, raw, setIndex, params, info);
}

}  // namespace zeph
