// The stereo calibration: the camera module's blob through VLM_ZEPH_SetCaliData, the container that the encoder fills
// and the decoder reads, and the bare payload. The first byte chooses which of them the rest of the input is.
#include <vector>

#include "calib/codec/calibration_block.h"
#include "calib/codec/calibration_decode.h"
#include "calib/codec/calibration_encode.h"
#include "harness.h"
#include "zephlens.h"

namespace zeph::fuzz {
namespace {

enum Route { kCallerBlob, kContainer, kBarePayload, kEncoding, kRouteCount };

void SetCallerBlob(std::span<const uint8_t> blob) {
  static ZephHandle handle = [] {
    ZephHandle created = nullptr;
    VLM_ZEPH_Init(&created, ZEPH_MODE_CAPTURE);
    return created;
  }();
  const CalibrationData data{blob.data(), static_cast<int32_t>(blob.size())};
  VLM_ZEPH_SetCaliData(handle, &data);
  int32_t sides[4];
  VLM_ZEPH_GetImageSizeInCalibration(handle, &sides[0], &sides[1], &sides[2], &sides[3]);
}

/// Every reader of the container, on a block of 2048 or 4096 bytes.
void ReadContainer(FuzzInput& input) {
  const int32_t blockSize = input.flag() ? kCalibLargeBlockBytes : kCalibBlockBytes;
  const int32_t index = input.number(-1, 3), capacity = input.number(0, 1100);
  const int32_t setIndex = input.number(-1, 16);
  std::vector<uint8_t> block(blockSize);
  const std::span<const uint8_t> bytes = input.rest();
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), block.size()), block.begin());

  Owned<CalibBlockView> view;
  std::vector<uint8_t> copy(capacity);
  if (CALDATALIB_ParseBlock(block.data(), blockSize, view) == POK) {
    for (int32_t item = 0; item < CALDATALIB_GetItemCount(*view); ++item) {
      CalibItemEntry entry;
      CALDATALIB_GetItemInfo(*view, item, entry);
      CALDATALIB_CopyItem(*view, item, copy.data(), copy.size());
    }
  }
  int32_t written = 0;
  CALDATALIB_ReadItemBytes(block.data(), blockSize, copy.data(), capacity, &written, index);
  StereoCalibParams params;
  VLM_CALDATALIB_Decode_Multi_V2_F30(block.data(), blockSize, /*raw=*/false, setIndex, params);
  if (blockSize != kCalibBlockBytes) return;
  CALDATALIB_ReadItemElems(block.data(), copy.data(), capacity / 8, &written, index);
  CalibrationBlock fixed;
  std::copy(block.begin(), block.end(), fixed.begin());
  std::vector<double> values(capacity / 8);
  CALDATALIB_GetItemDoubles(fixed, values, index);
}

/// A record encoded by its type, then read back as its consumer reads it.
void EncodeAndDecode(FuzzInput& input) {
  const int32_t type = input.pick({kCalibTypeOemBlob, kCalibTypeRgbTof, kCalibTypeRgbTofTriple, kCalibTypeV2Short, 0});
  const int32_t index = input.number(-1, 3);
  const std::span<const uint8_t> record = input.rest();
  CalibrationBlock block{};
  if (VLM_CALDATALIB_Encode4OEM(type, record.data(), static_cast<int32_t>(record.size()), block.data(),
                                kCalibBlockBytes) != POK) {
    return;
  }
  StereoCalibParams params;
  VLM_CALDATALIB_Decode_Multi_V2_F30(block.data(), kCalibBlockBytes, /*raw=*/false, index, params);
  std::array<double, kRgbTofValueCount> values;
  CALDATALIB_GetItemDoubles(block, values, index);
}

}  // namespace
}  // namespace zeph::fuzz

using namespace zeph;
using namespace zeph::fuzz;

void fuzz::FuzzOne(FuzzInput& input) {
  switch (input.number(0, kRouteCount - 1)) {
    case kCallerBlob:
      SetCallerBlob(input.rest());
      break;
    case kContainer:
      ReadContainer(input);
      break;
    case kBarePayload: {
      const int32_t setIndex = input.number(-1, 16);
      const std::span<const uint8_t> payload = input.rest();
      StereoCalibParams params;
      DecodedSetInfo info;
      VLM_CALDATALIB_Decode_Multi_V2_F30(payload.data(), static_cast<int32_t>(payload.size()), /*raw=*/true, setIndex,
                                         params, &info);
      break;
    }
    case kEncoding:
      EncodeAndDecode(input);
      break;
  }
}
