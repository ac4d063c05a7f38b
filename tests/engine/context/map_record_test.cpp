/*
 * Builds disparity map records word by word and runs them through the reader and writer. The low
 * two bits of the version word announce optional parts, and a version of 0 stands for a record
 * without that word. The reader must accept every combination, leave absent fields as they were,
 * and change nothing when it refuses a record.
 */
#include "engine/context/map_record.h"

#include "support/images.h"

namespace zeph::test {
namespace {

/// One face, a 2 x 2 map with a step of 4 (holding 10, 20, 30, 40) and, if announced, a 4 x 1 mask.
std::vector<int32_t> RecordWords(uint32_t version) {
  std::vector<int32_t> words;
  const auto add = [&](bool present, std::initializer_list<int32_t> more) {
    if (present) words.insert(words.end(), more);
  };
  add(version != 0, {static_cast<int32_t>(version)});
  add(true, {2, 2, 4});
  add(version & 2, {4, 1, 4});
  add(true, {1, 3, 5, 6, 7, 8});
  add(version & 1, {-9, 64});
  // The pairs 11, 0 and 12, 0 are 64-bit numbers with the low word first. The last word holds the
  // mask's bytes 1, 2, 3, 4.
  add(version & 2, {1, 2, 3, 4, 11, 0, 12, 0, 0x04030201});
  // In little-endian order the rows are 10, 20 and 30, 40, each followed by two padding bytes of
  // 127. If padding were read as pixels, the maximum would be 127 and not 40.
  add(true, {0x7F7F140A, 0x7F7F281E});
  return words;
}

// A view on the vector's own memory, which therefore has to live until the call is over.
std::span<const uint8_t> Bytes(const std::vector<int32_t>& words) {
  return {reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4};
}

TEST(MapRecord, EveryFormIsReadAndWhatItLacksStays) {
  for (const uint32_t version : {0u, 0xFFFF0000u, 0xFFFF0001u, 0xFFFF0002u, 0xFFFF0003u}) {
    SCOPED_TRACE(version);
    DisparityMapState state;
    state.i32MapScale = 32;
    ASSERT_EQ(VLMZPH_ReadDisparityMapRecord(state, Bytes(RecordWords(version)), state.pMatDisparity), POK);
    EXPECT_EQ(state.pMatDisparity.view().at(0, 1), 30);
    EXPECT_EQ(std::pair(state.i32DispMin, state.i32DispMax), std::pair(10, 40));
    EXPECT_EQ(state.arcFace[0], (Rect{5, 6, 7, 8}));
    EXPECT_EQ(state.i32MapScale, version & 1 ? 64 : 32);
    EXPECT_EQ(state.lSubjectB, version & 2 ? 12 : 0);
    EXPECT_EQ(state.pMatPortraitMask.empty(), !(version & 2));
  }
}

TEST(MapRecord, WritesBackWhatItRead) {
  std::vector<int32_t> words = RecordWords(0xFFFF0003), written(words.size());
  // A width of 4 equals the step, so the former padding bytes become pixels and must be written
  // back too.
  words[1] = 4;  // packed rows, as the engine's own maps have
  DisparityMapState state;
  uint32_t size = 0;
  ASSERT_EQ(VLMZPH_ReadDisparityMapRecord(state, Bytes(words), state.pMatDisparity), POK);
  ASSERT_EQ(VLMZPH_GetDispMapSize(&state, &size), POK);
  // The writer is given no buffer size, so the size has to match before it may fill the vector.
  ASSERT_EQ(size, words.size() * 4);
  ASSERT_EQ(VLMZPH_GetDisparityMap(&state, reinterpret_cast<uint8_t*>(written.data())), POK);
  EXPECT_EQ(written, words);
}

TEST(MapRecord, DamagedRecordsChangeNothing) {
  DisparityMapState state;
  const std::vector<int32_t> good = RecordWords(0xFFFF0003);
  for (size_t size = 0; size < good.size() * 4; ++size) {
    const std::vector<uint8_t> cut(Bytes(good).begin(), Bytes(good).begin() + size);
    EXPECT_EQ(VLMZPH_ReadDisparityMapRecord(state, cut, state.pMatDisparity), PERR_BAD_STATE) << size;
  }
  for (int sizeWord = 1; sizeWord <= 7; ++sizeWord) {
    // Words 1 to 6 are the sizes and steps of map and mask, word 7 the number of faces. 0x40000002
    // times the step of 4 wraps to 8 in 32 bits, exactly the size of the good map, so a check
    // after such a product would miss it.
    for (const int32_t value : {-1, 17, 0x40000002, INT32_MAX, INT32_MIN}) {
      std::vector<int32_t> words = good;
      words[sizeWord] = value;
      EXPECT_EQ(VLMZPH_ReadDisparityMapRecord(state, Bytes(words), state.pMatDisparity), PERR_BAD_STATE);
    }
  }
  EXPECT_FALSE(state.bDisparityReady || state.i32FaceNum != 0 || !state.pMatDisparity.empty());
}

}  // namespace
}  // namespace zeph::test
