// The bordered copy: what each pad type writes into the margins, and what it refuses.
#include "nn/cpu/border_copy.h"

#include "nn/cpu/layers/test_map.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// No source or fill value here is negative, so a float that still holds this was not written.
constexpr float kUnwritten = -99;

/// Planes `pitch` floats apart, all unwritten at first.
struct Destination {
  // The image borrows the vector's storage, so `values` must not be resized while `image` is in
  // use.
  Destination(int channels, int pitch) : values(channels * pitch, kUnwritten) {
    image.iImgPitch = pitch;
    image.pfImgData = values.data();
  }

  // Copies the first `area` floats of a plane and leaves out the gap up to the next one.
  Floats plane(int channel, int area) const {
    return {values.begin() + channel * image.iImgPitch, values.begin() + channel * image.iImgPitch + area};
  }

  Floats values;
  QvrtImg image;
};

TEST(BorderCopy, FillsTheMarginsByThePadType) {
  constexpr float h = 0.5f;  // the fill value
  // clang-format off
  const struct {
    const char* what;
    // The first number counts rows above and the fourth columns on the right, so {2, 0, 0, 2}
    // leaves the 2x2 source in the bottom left of a 4x4 result.
    QvrtPad pad;
    Floats expected;
  } cases[] = {
      {"constant", {1, 1, 1, 1, QVRT_PAD_CONSTANT, 0, h},
       {h, h, h, h,
        h, 1, 2, h,
        h, 3, 4, h,
        h, h, h, h}},
      {"edge, above and on the right", {2, 0, 0, 2, QVRT_PAD_REPLICATE, 0, h},
       {1, 2, 2, 2,
        1, 2, 2, 2,
        1, 2, 2, 2,
        3, 4, 4, 4}},
      {"edge, corners from the corners", {1, 1, 1, 1, QVRT_PAD_REPLICATE, 0, h},
       {1, 1, 2, 2,
        1, 1, 2, 2,
        3, 3, 4, 4,
        3, 3, 4, 4}},
  };
  // clang-format on
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const TestMap source(1, 2, 2, {1, 2, 3, 4});
    // The result takes 16 floats; the three spare ones show whether a vector store runs past the
    // end.
    Destination bordered(1, 19);
    ASSERT_EQ(qvMakeBorder3D_Neon(source, test.pad, bordered.image), 0);
    EXPECT_EQ(bordered.plane(0, 16), test.expected);
    EXPECT_EQ(Floats(bordered.values.begin() + 16, bordered.values.end()), Floats(3, kUnwritten));
  }
}

TEST(BorderCopy, WithoutMarginsCopiesEachPlaneToTheStartOfItsSlot) {
  Floats values(32);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  const TestMap source(2, 4, 4, values);
  Destination copy(2, 20);
  // The pads that are not named are zero, so the output has the size of the source.
  ASSERT_EQ(qvMakeBorder3D_Neon(source, {.enPadType = QVRT_PAD_REPLICATE}, copy.image), 0);
  EXPECT_EQ(copy.plane(0, 16), Floats(values.begin(), values.begin() + 16));
  EXPECT_EQ(copy.plane(1, 16), Floats(values.begin() + 16, values.end()));
  // With 16 values in a slot of 20, the second plane must start at 20, and the four floats between
  // stay as they were.
  EXPECT_EQ(Floats(copy.values.begin() + 16, copy.values.begin() + 20), Floats(4, kUnwritten));
}

TEST(BorderCopy, RefusesWithoutWriting) {
  const TestMap source(2, 2, 2);
  const QvrtPad fine{1, 1, 1, 1};
  // Starts each case from the valid pad, so that the one changed field is what causes the refusal.
  const auto with = [&](auto change) {
    QvrtPad pad = fine;
    change(pad);
    return pad;
  };
  const struct {
    const char* what;
    QvrtPad pad;
    bool nullSource;
    QvrtStatus code;
    const char* logged;
  } cases[] = {
      {"pad type 2", with([](QvrtPad& p) { p.enPadType = 2; }), false, QVRT_ERR_BORDER_PARAM, "pstPad->enPadType: 2"},
      {"pad type -1", with([](QvrtPad& p) { p.enPadType = -1; }), false, QVRT_ERR_BORDER_PARAM,
       "pstPad->enPadType: -1"},
      {"negative top", with([](QvrtPad& p) { p.iPadTop = -1; }), false, QVRT_ERR_BORDER_PARAM, "pstPad->iPadTop: -1"},
      {"negative right", with([](QvrtPad& p) { p.iPadRight = -1; }), false, QVRT_ERR_BORDER_PARAM, "iPadRight: -1"},
      {"null source", fine, true, QVRT_ERR_BORDER_NULL, "pfSrc: "},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Copies the header alone, so clearing its data pointer leaves `source` intact for the other
    // cases.
    QvrtImg from = source;
    if (test.nullSource) from.pfImgData = nullptr;
    Destination bordered(2, 16);
    EXPECT_EQ(qvMakeBorder3D_Neon(from, test.pad, bordered.image), test.code);
    // Capture starts after the direct kernel call, so the single expected line belongs to
    // qvPadImg3D.
    const LogCapture log;
    EXPECT_EQ(qvPadImg3D(from, test.pad, bordered.image), test.code);
    EXPECT_EQ(log.count(test.logged), 1);
    // Two planes of 4x4, the size that valid pads of 1 around a 2x2 source would have filled.
    EXPECT_EQ(bordered.values, Floats(32, kUnwritten));
  }
  QvrtImg none = source;
  // No channels means no work: the call succeeds and writes nothing, unlike the refusals above.
  none.iImgChnl = 0;
  Destination untouched(1, 16);
  EXPECT_EQ(qvMakeBorder3D_Neon(none, fine, untouched.image), 0);
  EXPECT_EQ(untouched.values, Floats(16, kUnwritten));
}

}  // namespace
}  // namespace zeph::test
