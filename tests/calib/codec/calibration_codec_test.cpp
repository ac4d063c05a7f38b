/*
 * Builds calibration blobs and payloads, sends them through VLM_CALDATALIB_Encode4OEM into a
 * CalibrationBlock, and checks what the two decoders read back out. The blob tests share Decode,
 * which chains type 101 encoding with the F30 decoder, while the bare payload test calls that
 * decoder directly and the record test uses CALDATALIB_GetItemDoubles. Inputs are mostly filled
 * with distinct numbers or with their own index, so a field that lands in the wrong place shows up
 * as a wrong value. The remaining tests damage one property at a time and check the result code.
 */
#include <gtest/gtest.h>

#include <bit>
#include <numeric>
#include <opencv2/calib3d.hpp>

#include "calib/codec/calibration_decode.h"
#include "calib/codec/calibration_encode.h"
#include "support/calibration_blob.h"

namespace zeph::test {
namespace {

using Values = std::array<float, 30>;

// An encoder failure returns before the decoder runs, so a caller sees one result for both stages
// and params is not passed to anything. The decoder is told that its input is not a bare payload
// and is asked for set 0.
Result Decode(const std::vector<uint8_t>& blob, StereoCalibParams& params) {
  CalibrationBlock block;
  RETURN_IF_FAILED(VLM_CALDATALIB_Encode4OEM(101, blob.data(), blob.size(), block.data(), block.size()));
  return VLM_CALDATALIB_Decode_Multi_V2_F30(block.data(), block.size(), false, 0, params);
}

TEST(CalibrationCodec, EveryFieldOfABlobReachesItsValue) {
  // No two numbers in the pair are equal, so exchanged cameras or fields cannot cancel out in the
  // comparison below.
  const CalibratedPair pair{{{40, 30}, 65535, 3001, 2002, 1503, {1, 2, 3, 4, 5, 6}, {0.25, -0.5}},
                            {{32, 24}, 2604, 2605, 1606, 1207, {7, 8, 9, 10, 11, 12}, {0.75, -1.5}},
                            {0.1f, 0.2f, 0.3f},
                            {-20, 21, 22}};
  StereoCalibParams params;
  ASSERT_EQ(Decode(CalibrationBlob(pair), params), POK);
  // The bit_cast compiles only while StereoCalibParams is exactly 30 floats in size, and the list
  // then fixes their order. Each centre is the size times 100 plus its small offset: 40 * 100 +
  // 0.25 = 4000.25 and 30 * 100 - 0.5 = 2999.5 for the first camera, 24 * 100 - 1.5 = 2398.5 for
  // the height of the second.
  EXPECT_EQ(std::bit_cast<Values>(params),
            (Values{0.1f, 0.2f,    0.3f,   -20, 21, 22, 1,  2,     4000.25, 2999.5, 3,    4,    5,    6,    7,
                    8,    3200.75, 2398.5, 9,   10, 11, 12, 65535, 3001,    2002,   1503, 2604, 2605, 1606, 1207}));
  EXPECT_EQ(params, CalibrationParams(pair));
}

TEST(CalibrationCodec, ACorruptBlobLeavesTheValuesAlone) {
  const struct {
    const char* what;
    // Each offset listed receives the same value. Changing 64 alone gives an id that is not
    // listed, while changing 48 and 64 together keeps the two places in agreement, so that the id
    // itself has to be refused.
    std::vector<int> offsets;
    float value;
  } corruptions[] = {
      {"unknown version", {8}, 13000},
      {"version beyond the integers", {8}, 3e9},
      {"version not a number", {8}, NAN},
      {"set size", {24}, 80},
      {"unlisted camera", {64}, 3},
      {"the same camera twice", {48, 64}, 1},
      {"camera 0", {36, 60}, 0},
      {"camera 9", {48, 64}, 9},
      {"infinite id", {36, 60}, INFINITY},
      {"rotation not a number", {296}, NAN},
      {"width that overflows", {116}, 3e38},
  };
  for (const auto& [what, offsets, value] : corruptions) {
    std::vector<uint8_t> blob = CalibrationBlob(IdealPair({640, 480}));
    for (const int offset : offsets) PutField(blob, offset, value);
    // Starting from zeroed values makes a partial write visible: after the failure params must
    // still equal a fresh StereoCalibParams.
    StereoCalibParams params{};
    EXPECT_EQ(Decode(blob, params), PERR_INVALID_ARG) << what;
    EXPECT_EQ(params, StereoCalibParams{}) << what;
  }

  // The counterpart of the table above: a different version number is accepted, and NaN in fields
  // the codec does not read must not cause a refusal. Some of these offsets, such as 550, are not
  // multiples of four.
  std::vector<uint8_t> blob = CalibrationBlob(IdealPair({640, 480}));
  PutField(blob, 8, 1200000.f);
  for (const int unread : {4, 12, 550, 558, 574, 92}) PutField(blob, unread, NAN);
  StereoCalibParams params;
  EXPECT_EQ(Decode(blob, params), POK);
}

TEST(CalibrationCodec, BarePayloadsOfIntegersOfferEachOfTheirShortSets) {
  // The payload is 18 header words followed by two sets of 64 words, 18 + 2 * 64 = 146 words or
  // 584 bytes, and its first word is that total.
  std::vector<uint32_t> payload{146, 0, 7, 0, 3, 2, 64, 0, 0, 1, 0, 0, 2, 0, 0, 5, 0, 0};
  for (const uint32_t aux : {2, 5}) {
    payload.insert(payload.end(), {1, aux});
    // The set for camera 5 holds its own word index as a float in every word after the two ids, so
    // a decoded value names the word it came from. The set for camera 2 holds zeros, which exposes
    // a decoder that reads the wrong set.
    for (int word = 2; word < 64; ++word) payload.push_back(std::bit_cast<uint32_t>(aux == 5 ? word : 0.f));
  }
  StereoCalibParams params;
  DecodedSetInfo info;
  const auto decode = [&](int bytes, int set) {
    return VLM_CALDATALIB_Decode_Multi_V2_F30(payload.data(), bytes, true, set, params, &info);
  };
  ASSERT_EQ(decode(584, 1), POK);
  // Plain entries are word indices. The four larger ones combine two words as size * 100 + offset:
  // 1412 is word 14 times 100 plus word 12, and 2725 is word 27 times 100 plus word 25.
  EXPECT_EQ(std::bit_cast<Values>(params),
            (Values{28, 29,   30,   34, 35, 36, 42, 43, 1412, 1513, 44, 45, 46, 47, 48,
                    49, 2624, 2725, 50, 51, 52, 53, 4,  5,    6,    7,  16, 17, 18, 19}));
  EXPECT_EQ(std::tuple(info.idA, info.idB, info.setCount), std::tuple(1, 5, 2));
  // The first set ends at word 82, byte 328, so losing the last byte harms set 1 but not set 0.
  EXPECT_EQ(decode(583, 0), POK);
  for (const auto& [bytes, set] : {std::pair{583, 1}, {584, 2}, {584, -1}, {315, 0}}) {
    EXPECT_EQ(decode(bytes, set), PERR_INVALID_ARG) << bytes << " bytes, set " << set;
  }
  // Set 0 decoded before this change, so the refusal can come only from the version word.
  payload[2] = 1000;
  EXPECT_EQ(decode(584, 0), PERR_INVALID_ARG) << "this version has long sets";
}

TEST(CalibrationCodec, RgbTofRecordsBecomeDoubles) {
  std::array<float, 128> record;
  std::iota(record.begin(), record.end(), 0.f);
  // Because record[i] is i, each entry is the index of the float it is copied from. The nine zeros
  // from index 23 are placeholders for a rotation matrix.
  std::array<double, 64> expected{55, 1,  2,  19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 31, 32, 33,
                                  34, 35, 36, 37, 38, 41, 42, 0,  0,  0,  0,  0,  0,  0,  0,  0,
                                  46, 47, 48, 49, 50, 51, 52, 53, 55, 56, 7,  8,  54, 18, 13, 14};
  // The cv::Mat wraps the array at index 23, and its size and type already match, so Rodrigues
  // writes the nine doubles in place.
  cv::Rodrigues(cv::Vec3d(43, 44, 45), cv::Mat(3, 3, CV_64F, &expected[23]));
  std::vector<uint8_t> triple(2300);
  // The record fills bytes 1780 to 2291, the place of index 2. The rest of the buffer stays zero,
  // so reading another index would not give these values.
  PutField(triple, 1780, record);

  for (const auto& [type, input, size, index] :
       {std::tuple<int, const void*, int, int>{6, record.data(), 512, 0}, {5, triple.data(), 2300, 2}}) {
    CalibrationBlock block;
    std::array<double, 64> values;
    ASSERT_EQ(VLM_CALDATALIB_Encode4OEM(type, input, size, block.data(), block.size()), POK);
    ASSERT_EQ(CALDATALIB_GetItemDoubles(block, values, index), POK);
    // The tolerance is far below float precision, so the rotation has to be computed in double.
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(values[i], expected[i], 1e-12) << "type " << type << ", value " << i;
  }
}

TEST(CalibrationCodec, WrongSizesAndTypesHaveTheirCodes) {
  const std::vector<uint8_t> input(4096);
  CalibrationBlock block;
  // The same mistake has different codes: a wrong input size gives 1 for types 101 and 5 but 2 for
  // type 6, and type 100 gives either, depending on the size. A block one byte short gives 2.
  const std::array<int, 4> cases[] = {{101, 759, 2048, 1},  {101, 760, 2047, 2}, {5, 512, 2048, 1},
                                      {6, 760, 2048, 2},    {100, 760, 2048, 1}, {100, 0, 2048, 2},
                                      {100, 3102, 2048, 2}, {0, 512, 2048, 2},   {102, 760, 2048, 2}};
  for (const auto& [type, inputSize, blockSize, code] : cases) {
    EXPECT_EQ(VLM_CALDATALIB_Encode4OEM(type, input.data(), inputSize, block.data(), blockSize), code) << type;
  }
  // The stated size is the right one here, so the null pointer alone causes the refusal.
  EXPECT_EQ(VLM_CALDATALIB_Encode4OEM(101, nullptr, 760, block.data(), 2048), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
