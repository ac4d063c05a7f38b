/*
 * Checks that a context is created and freed without leaks, that bad arguments are refused, and
 * that parameters are limited in a copy while the setters store what they are given.
 */
#include <gtest/gtest.h>

#include "lowlight/common/images.h"
#include "lowlight/enhancer.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(LowLightLifecycle, UninitFreesTheContextAndItsMaskOnce) {
  ExpectAllocationFailuresReported([]() -> Result {
    LowLightContext* context = nullptr;
    RETURN_IF_FAILED(BASE_VNS_Init(nullptr, &context));
    // The result is kept until after the release, because a failure here must still free the
    // context made above.
    const Result result = LowLight_AllocImage(context->memory, 8, 8, PIXEL_GRAY, context->foreMask);
    BASE_VNS_Uninit(&context);
    EXPECT_EQ(context, nullptr);
    // The first call has set the pointer to null, so this one must do nothing.
    BASE_VNS_Uninit(&context);
    return result;
  });
}

TEST(LowLightLifecycle, RefusesNullAndForeignArguments) {
  EXPECT_EQ(BASE_VNS_Init(nullptr, nullptr), PERR_INVALID_ARG);
  EXPECT_EQ(BASE_VNS_GetDefaultParam(nullptr), PERR_INVALID_ARG);
  BASE_VNS_Uninit(nullptr);

  // With a foreign tag the object must be neither freed nor its pointer cleared; it lives on the
  // stack.
  LowLightContext foreign{.tag = 1};
  LowLightContext* pointer = &foreign;
  BASE_VNS_Uninit(&pointer);
  EXPECT_EQ(pointer, &foreign);
}

TEST(LowLightParam, SettersKeepAnyValueAndOnlyTheRunsCopyIsClamped) {
  LowLightParam param;
  BASE_VNS_SetSaturation(param, 200);
  BASE_VNS_SetIntensity(param, -7);
  BASE_VNS_SetRefNum(param, 9);
  param.lInputImgNumber = -1;
  param.lImgNum = 3;
  EXPECT_EQ(BASE_VNS_GetSaturation(param), 200);
  // With 5 images at most 4 can be references. The image count of -1 is replaced by 5, and
  // `lImgNum` is back at its default.
  EXPECT_EQ(LowLight_ClampParam(param, 5),
            (LowLightParam{.refImgNum = 4, .lIntensity = -1, .lSaturation = 48, .lInputImgNumber = 5}));

  ASSERT_EQ(BASE_VNS_GetDefaultParam(&param), POK);
  EXPECT_EQ(LowLight_ClampParam(param, 5), param);
}

}  // namespace
}  // namespace zeph::test
