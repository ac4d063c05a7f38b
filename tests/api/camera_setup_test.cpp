/*
 * Checks what a session records when it is given calibrations, crops and a roll through the
 * exported calls. Each test has a fresh handle, a known camera pair and the blob that encodes it;
 * it passes in good or damaged input and then reads the handle's fields directly. Much of it is
 * about what a refused call leaves behind, since some refusals keep the earlier state and others
 * clear it.
 */
#include <gtest/gtest.h>

#include "api/session.h"
#include "support/calibration_blob.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

class CameraSetupCalls : public testing::Test {
 protected:
  CameraSetupCalls() { EXPECT_EQ(VLM_ZEPH_InitEx(&handle, kEngineDepthAndRefocus, 2), POK); }
  ~CameraSetupCalls() override { VLM_ZEPH_Uninit(&handle); }

  // The size is passed apart from the blob's real length, so that a test can claim a negative or a
  // short one.
  Result setBlob(int32_t size) {
    const CalibrationData data{blob.data(), size};
    return VLM_ZEPH_SetCaliData(handle, &data);
  }

  std::array<int32_t, 4> calibratedSizes() const {
    // -1 shows an output that was not written, as 0 is what a handle without calibration reports.
    std::array<int32_t, 4> sizes{-1, -1, -1, -1};
    EXPECT_EQ(VLM_ZEPH_GetImageSizeInCalibration(handle, &sizes[0], &sizes[1], &sizes[2], &sizes[3]), POK);
    return sizes;
  }

  LogCapture log;
  ZephHandle handle = nullptr;
  const CalibratedPair pair{{{4032, 3024}, 3000, 3000, 2016, 1512, {}, {-0.04f, 0.04f}},
                            {{3264, 2448}, 2400, 2400, 1632, 1224},
                            {0.5f, 0, 0},
                            {-20, 0, 0}};
  std::vector<uint8_t> blob = CalibrationBlob(pair);
};

TEST_F(CameraSetupCalls, ABlobOfAnyLengthIsDecodedAndLogged) {
  EXPECT_EQ(calibratedSizes(), (std::array{0, 0, 0, 0}));
  for (const int size : {2000, 760, 316}) {
    blob.resize(size);
    // Drops the spare capacity, so that a memory checker can notice a read beyond the claimed
    // size.
    blob.shrink_to_fit();
    ASSERT_EQ(setBlob(size), POK);
    EXPECT_EQ(handle->stCaliParams, CalibrationParams(pair));
  }
  EXPECT_EQ(log.count("Tilt[0]=0.500000,Tilt[1]=0.000000,Tilt[2]=0.000000,\t\t\t\tShift[0]=-20.000000"), 3);

  // A negative size or a null record is refused before anything changes: the sizes of the last
  // good blob are still there below.
  EXPECT_EQ(setBlob(-1), PERR_INVALID_ARG);
  EXPECT_EQ(VLM_ZEPH_SetCaliData(handle, nullptr), PERR_INVALID_ARG);
  EXPECT_EQ(calibratedSizes(), (std::array{4032, 3024, 3264, 2448}));
  EXPECT_EQ(VLM_ZEPH_GetImageSizeInCalibration(handle, nullptr, nullptr, nullptr, nullptr), POK);

  // A blob too short to decode is refused as well, but this one clears the calibration.
  EXPECT_EQ(setBlob(20), PERR_INVALID_ARG);
  EXPECT_EQ(handle->stCaliParams, StereoCalibParams{});
}

TEST_F(CameraSetupCalls, TheProjectChoosesTheBuiltInDistortion) {
  // The project is set before the blob is loaded, and the same blob then gives another distortion.
  // Project 38 has none, so its rim value is 0 and the flag is off.
  for (const auto& [project, rimPercent] : {std::pair{38, 0.f}, {37, 2.32196f}, {36, 2.10468f}}) {
    VLM_ZEPH_SetProjectId(handle, project);
    ASSERT_EQ(setBlob(760), POK);
    EXPECT_EQ(handle->bDistortionValid, rimPercent != 0);
    EXPECT_EQ(handle->fMainDistortion.back(), rimPercent);
  }
}

TEST_F(CameraSetupCalls, CropListsAndRollAreRecorded) {
  const CameraCropInfo colour{1, 2, 3, 4, 0}, depth{5, 6, 7, 8, 5}, infrared{9, 9, 9, 9, 8};
  // The fourth entry is null. The whole list is refused, and the three good entries before it
  // leave no trace.
  MultiCameraImageInfo cameras{4, {&colour, &depth, &infrared, nullptr}};
  EXPECT_EQ(VLM_ZEPH_SetMultiCameraImageInfo(handle, &cameras), PERR_INVALID_ARG);
  EXPECT_EQ(handle->i32AuxWidth_CropNoScale, 0);
  cameras.lImgCropinfoNum = 3;
  ASSERT_EQ(VLM_ZEPH_SetMultiCameraImageInfo(handle, &cameras), POK);
  EXPECT_EQ(handle->i32AuxWidth_CropNoScale, 3);
  EXPECT_EQ(handle->stTofCropInfo, (std::array{5, 6, 7, 8}));

  for (const int code : {3, 4, -1}) EXPECT_EQ(VLM_ZEPH_SetCameraRoll(handle, code), POK);
  EXPECT_EQ(handle->i32RollDegree, 270);
}

TEST_F(CameraSetupCalls, ACalibrationListIsCheckedFirstAndWalkedToItsEnd) {
  const std::vector<uint8_t> record(316, 7);
  const CameraCalibration stereo{blob.data(), 760, 1}, cutShort{blob.data(), 20, 2}, depth{record.data(), 316, 4};
  // The bad record comes last in the list, so a check made entry by entry would already have
  // stored the two good ones.
  for (const CameraCalibration& bad : {CameraCalibration{record.data(), 315, 3},
                                       {nullptr, 512, 3},
                                       {blob.data(), -5, 1},
                                       {blob.data(), 0, 1},
                                       {nullptr, 760, 2}}) {
    const MultiCalibrationData list{3, {&stereo, &depth, &bad}};
    EXPECT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &list), PERR_INVALID_ARG);
    EXPECT_EQ(handle->stCaliParams, StereoCalibParams{});
    EXPECT_EQ(std::tuple(handle->i32TofCaliType, handle->i32TofCaliSize, handle->pTofCaliData.size()),
              std::tuple(0, 0, 0u));
  }

  // The short blob passes the first check, having a pointer and a positive size, and fails only
  // when decoded. The entries after it are still applied, although the call returns the error.
  const MultiCalibrationData list{3, {&cutShort, &stereo, &depth}};
  EXPECT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &list), PERR_INVALID_ARG);
  EXPECT_EQ(handle->stCaliParams, CalibrationParams(pair));
  // The buffer has a fixed 512 bytes: the 316 of the record, then zeros to the end.
  ASSERT_EQ(handle->pTofCaliData.size(), 512u);
  EXPECT_EQ(std::count(handle->pTofCaliData.begin(), handle->pTofCaliData.end(), 7), 316);
  EXPECT_EQ(handle->pTofCaliData[511], 0);
}

TEST_F(CameraSetupCalls, AFailedAllocationKeepsTheCalibrationsBefore) {
  const std::vector<uint8_t> record(316, 7), newer(400, 9);
  const CameraCalibration depth{record.data(), 316, 4}, newerDepth{newer.data(), 400, 5}, stereo{blob.data(), 760, 1};
  const MultiCalibrationData first{1, {&depth}}, second{2, {&stereo, &newerDepth}};
  ASSERT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &first), POK);
  // The list would change both calibrations, so the stereo one must not be stored before the depth
  // record has its memory.
  PMem_FailAfter(0);
  EXPECT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &second), PERR_NO_MEMORY);
  EXPECT_EQ(handle->stCaliParams, StereoCalibParams{});
  EXPECT_EQ(std::tuple(handle->i32TofCaliType, handle->i32TofCaliSize), std::tuple(4, 316));
  ASSERT_EQ(handle->pTofCaliData.size(), 512u);
  EXPECT_EQ(std::count(handle->pTofCaliData.begin(), handle->pTofCaliData.end(), 7), 316);

  ASSERT_EQ(VLM_ZEPH_SetMultiCaliData(handle, &second), POK);
  EXPECT_EQ(std::tuple(handle->i32TofCaliType, handle->i32TofCaliSize), std::tuple(5, 400));
  // Of the 400 bytes given 316 are copied, while the recorded size says 400.
  EXPECT_EQ(std::count(handle->pTofCaliData.begin(), handle->pTofCaliData.end(), 9), 316);
}

}  // namespace
}  // namespace zeph::test
