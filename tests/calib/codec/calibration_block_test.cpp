/*
 * Checks the stored calibration format from both sides, with a block built by hand so that a
 * mistake shared by the writer and the reader cannot hide. A block starts with a 16-byte header
 * and 8-byte entries, while the payloads are stored backwards from its end. The tests cover both
 * block sizes and byte orders, a completely full block, and damage that must make the parser
 * refuse the whole block.
 */
#include "calib/codec/calibration_block.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

using Bytes = std::vector<uint8_t>;

/// A stored block with one payload of the bytes 1 to 16, made without the writer.
Bytes HandMadeBlock(size_t size, uint8_t byteOrderFlag = 0) {
  // Eight marker bytes, then the number of payloads, low byte first, and the byte order flag.
  Bytes block{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, byteOrderFlag, 0, 0, 0, 0, 0};
  // The entry holds the sum of the payload bytes, 1 + 2 + ... + 16 = 136, then the size 16, the
  // offset 0 counted from the end of the block, and the tag 0xFFD1.
  block.insert(block.end(), {136, 0, 16, 0, 0, 0, 0xD1, 0xFF});
  block.resize(size);
  // Filling through reverse iterators puts 1 into the last byte of the block and 16 into the
  // sixteenth from the end.
  std::iota(block.rbegin(), block.rbegin() + 16, 1);
  // A block of 4096 bytes is stored with all its bits inverted, header included.
  for (uint8_t& byte : block) byte ^= size == 4096 ? 0xFF : 0;
  return block;
}

Bytes Counting(size_t count) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), 1);
  return bytes;
}

TEST(CalibrationBlock, WriterAndReaderKeepTheStoredFormat) {
  CalibrationBlock block;
  ASSERT_EQ(CALDATALIB_WriteItem(kCalibTagRgbTof, Counting(16).data(), 16, block), POK);
  const Bytes expected = HandMadeBlock(2048);
  // The header with its entry and the payload are compared, but not the free bytes between them.
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 24, expected.begin()));
  EXPECT_TRUE(std::equal(block.end() - 16, block.end(), expected.end() - 16));

  for (const int blockSize : {2048, 4096}) {
    Bytes item(16);
    int32_t size = 0;
    ASSERT_EQ(CALDATALIB_ReadItemBytes(HandMadeBlock(blockSize).data(), blockSize, item.data(), 16, &size, 0), POK);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(item, Counting(16));
  }

  Bytes turned(16);
  // With the flag set, the bytes of an 8-byte element come out in reverse, while the elements keep
  // their order.
  ASSERT_EQ(CALDATALIB_ReadItemElems(HandMadeBlock(2048, 1).data(), turned.data(), 2, nullptr, 0), POK);
  EXPECT_EQ(turned, (Bytes{8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9}));
}

TEST(CalibrationBlock, HoldsPayloadsUpToTheLastFreeByte) {
  const Bytes data = Counting(2048);
  CalibrationBlock block;
  // The header, two entries and 256 bytes leave 1760 for the second payload, which fills the block
  // exactly. Different starting points in data keep the payloads distinguishable.
  std::vector<CalibPayload> payloads{{0xFFB1, &data[3], 256}, {0xFFE1, &data[7], 2048 - 16 - 16 - 256}};
  ASSERT_EQ(CALDATALIB_WriteBlock(payloads, block), POK);

  Bytes item(2048, 0xEE);
  int32_t count = 0;
  // Capacity and count are in elements of 8 bytes. With room for 33, the 32 of the payload are
  // followed by one zero element, and the byte after that stays 0xEE; room for exactly 32 is
  // enough too.
  ASSERT_EQ(CALDATALIB_ReadItemElems(block.data(), item.data(), 33, &count, 0), POK);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(Bytes(&item[255], &item[265]), (Bytes{data[258], 0, 0, 0, 0, 0, 0, 0, 0, 0xEE})) << "text is terminated";
  ASSERT_EQ(CALDATALIB_ReadItemBytes(block.data(), 2048, item.data(), 2048, &count, 1), POK);
  EXPECT_EQ(Bytes(&item[0], &item[count]), Bytes(&data[7], &data[7 + payloads[1].size]));
  EXPECT_EQ(CALDATALIB_ReadItemElems(block.data(), item.data(), 31, nullptr, 0), CALDATA_ERR_CAPACITY);
  EXPECT_EQ(CALDATALIB_ReadItemElems(block.data(), item.data(), 256, nullptr, 2), CALDATA_ERR_NO_ITEM);
  EXPECT_EQ(CALDATALIB_ReadItemElems(block.data(), item.data(), 256, nullptr, -1), PERR_INVALID_ARG);
  ExpectAllocationFailuresReported([&] { return CALDATALIB_ReadItemElems(block.data(), item.data(), 32, nullptr, 0); });

  ++payloads[1].size;
  EXPECT_EQ(CALDATALIB_WriteBlock(payloads, block), CALDATA_ERR_BLOCK_FULL);
  // 201 payloads of one byte would need only 1825 bytes with their entries, so it is the limit on
  // their number that refuses them, not the space.
  for (const auto& bad : {std::vector<CalibPayload>{},
                          std::vector<CalibPayload>(201, {0xFFB1, data.data(), 1}),
                          {{0xFFB1, nullptr, 4}},
                          {{0xFFB1, data.data(), 0}},
                          {{0xFFB1, data.data(), -4}}}) {
    EXPECT_EQ(CALDATALIB_WriteBlock(bad, block), PERR_INVALID_ARG);
  }
}

TEST(CalibrationBlock, ADamagedBlockIsRejectedWhole) {
  // Offsets here count from the start of the block. Byte 2040 held 8, so clearing it breaks the
  // sum of 136. The last row describes one byte at offset 2047 from the end, which is the first
  // marker byte; its sum of 255 is right, so only its position can be refused.
  const struct {
    const char* what;
    int offset;
    Bytes bytes;
  } damages[] = {
      {"marker", 7, {0xFE}},
      {"count", 8, {201}},
      {"tag", 22, {0xB3}},
      {"payload", 2040, {0}},
      {"empty payload", 16, {0, 0, 0, 0}},
      {"offset beyond the block", 20, {0xFF, 0xFF}},
      {"payload that ends on the last byte", 16, {0xFF, 0, 1, 0, 0xFF, 0x07}},
  };
  for (const auto& [what, offset, bytes] : damages) {
    Bytes block = HandMadeBlock(2048);
    std::copy(bytes.begin(), bytes.end(), &block[offset]);
    Owned<CalibBlockView> view;
    EXPECT_EQ(CALDATALIB_ParseBlock(block.data(), 2048, view), PERR_INVALID_ARG) << what;
    EXPECT_FALSE(view);
  }
}

}  // namespace
}  // namespace zeph::test
