/*
 * Packs a small disparity map, a portrait mask and capture settings into a stored blob, then
 * rebuilds the record from it and compares that with the one the engine writes directly. The
 * fixture prepares both sides before each test; the tests then alter the blob, its header or the
 * engine's images. A refused blob comes back as an empty vector, so the damage cases need only
 * check for emptiness. The scrambler test stands apart and pins the mask scrambling to known
 * bytes.
 */
#include "api/blob/disparity_blob.h"

#include "api/blob/scrambler.h"
#include "api/session.h"
#include "engine/context/map_record.h"
#include "support/handle.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

class Blob : public testing::Test {
 protected:
  void SetUp() override {
    EngineContext& engine = *handle->hEnhancer;
    ASSERT_EQ(ImageMat_Create(engine.pMatDisparity, 9, 12, IMT_U8C1), POK);
    ASSERT_EQ(ImageMat_Create(engine.pMatPortraitMask, 5, 7, IMT_U8C1), POK);
    FillRandom(engine.pMatDisparity.view(), 1);
    FillRandom(engine.pMatPortraitMask.view(), 2);
    engine.i32FaceNum = 1;
    handle->mISO = 640;
    handle->i32CaptureMode = VLM_ZEPH_HDR_MODE;
    // The engine writes through a bare pointer, so the vector needs its full size first: 127 bytes
    // of headers and mask plus 9 * 12 = 108 of map, 235 in all.
    record.resize(kRecordLength + 9 * 12);
    ASSERT_EQ(VLMZPH_GetDisparityMap(&engine, record.data()), POK);
    ASSERT_EQ(VLM_ZEPH_GetDisparityData(handle, &data), POK);
  }

  static std::vector<uint8_t> Extract(const DisparityData& stored) {
    Buffer<uint8_t> rebuilt;
    ZEPH_ExtractBlobMap(ZEPH_ParseBlobHeader(stored), stored, rebuilt);
    return {rebuilt.begin(), rebuilt.end()};
  }

  static constexpr uint32_t kRecordLength = 72 + 20 + 5 * 7;
  Handle handle{ZEPH_MODE_REFOCUS};
  std::vector<uint8_t> record;
  DisparityData data{};
};

TEST_F(Blob, GivesBackTheRecordAndKeepsNothingOfAnEarlierPicture) {
  EXPECT_EQ(Extract(data), record);
  EXPECT_FALSE(std::equal(record.begin(), record.begin() + kRecordLength, data.pBlobData + 76)) << "not scrambled";

  VLM_ZEPH_Reset(handle);
  ASSERT_EQ(VLM_ZEPH_GetDisparityData(handle, &data), POK);
  EXPECT_EQ(data.stDepthImage.i32Height, 0);
  // The record's first 92 bytes are not mask, so any leftover of the earlier mask would show from
  // offset 76 + 92 = 168 on.
  EXPECT_TRUE(std::all_of(data.pBlobData + 76 + 92, data.pBlobData + kBlobBytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(Blob, OlderVersionsHaveShorterHeadersAndAPlainMask) {
  for (const auto& [version, headerBytes] : {std::pair{1u, 72}, {2u, 36}, {3u, 44}, {4u, 64}, {5u, 68}}) {
    std::vector<uint8_t> old(data.pBlobData, data.pBlobData + headerBytes);
    old[0] = version;
    // Only the first 127 record bytes go into the blob; the map is still taken from stDepthImage.
    old.insert(old.end(), record.begin(), record.begin() + kRecordLength);
    const DisparityData stored{data.stDepthImage, old.data(), static_cast<int32_t>(old.size())};
    EXPECT_EQ(Extract(stored), record) << version;
    EXPECT_EQ(ZEPH_ParseBlobHeader(stored).mISO, version >= 3 ? 640 : 0);
    EXPECT_EQ(ZEPH_ParseBlobHeader(stored).i32CaptureMode, version >= 5 ? 3 : 0);
  }
}

TEST_F(Blob, DamageYieldsNoRecord) {
  // The last size, 202, is one byte short of the blob header plus the 127 bytes it must hold.
  for (const int32_t size : {1, 40, 76, 76 + int32_t{kRecordLength} - 1}) {
    std::vector<uint8_t> cut(data.pBlobData, data.pBlobData + size);
    EXPECT_TRUE(Extract({data.stDepthImage, cut.data(), size}).empty()) << size;
  }
  for (const int topByte : {4 + 3, 76 + 16 + 3, 76 + 20 + 3, 76 + 28 + 3}) {  // length, mask sizes, face count
    // Flips bit 30 of a little-endian 32-bit field. The second flip restores it, so each pass
    // damages one field alone.
    data.pBlobData[topByte] ^= 0x40;
    EXPECT_TRUE(Extract(data).empty()) << topByte;
    data.pBlobData[topByte] ^= 0x40;
  }
  for (const int32_t height : {-9, 10, 100000, INT32_MAX}) {
    data.stDepthImage.i32Height = height;
    EXPECT_TRUE(Extract(data).empty()) << height;
  }
}

TEST_F(Blob, AMaskThatDoesNotFitIsRefused) {
  ASSERT_EQ(ImageMat_Create(handle->hEnhancer->pMatPortraitMask, 480, 640, IMT_U8C1), POK);
  ImageMat_SetTo(handle->hEnhancer->pMatPortraitMask, {});
  EXPECT_EQ(VLM_ZEPH_GetDisparityData(handle, &data), PERR_GENERAL);
  // The refused call must leave the blob from SetUp readable.
  EXPECT_EQ(Extract(data), record);
}

TEST(Scrambler, KeepsTheStoredFormat) {
  // Worked out apart from this code, from the generator and the shuffle.
  std::vector<uint8_t> mask{1, 2, 3, 4, 5};
  EXPECT_EQ(ZEPH_ScrambleMask(mask, 0x12345678), POK);
  EXPECT_EQ(mask, (std::vector<uint8_t>{242, 188, 164, 137, 47}));
  // The lambda works on the one mask in place, so an attempt that fails must leave its bytes
  // unchanged for the next check to hold.
  ExpectAllocationFailuresReported([&] { return ZEPH_UnscrambleMask(mask, 0x12345678); });
  EXPECT_EQ(mask, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace zeph::test
