/*
 * Makes the guide from a brightened copy of the luma, mixes the portrait mask into it if there is
 * one, and builds the grid over the result and the chroma. With exactly one face, the head is
 * first marked by a flood fill from the face's centre, and the marked pixels are blended as if the
 * mask were 0 there.
 */
#include "detect/segment/guide.h"

#include "engine/context/engine_log.h"
#include "engine/context/face_rect.h"
#include "engine/image/brightness.h"
#include "engine/image/flood_fill.h"
#include "engine/image/mask_ops.h"
#include "engine/image/pointwise.h"

namespace zeph {
namespace {

constexpr double kToneGain = 1.6;
constexpr double kToneWhiteLevel = 224;
constexpr FaceMargins kHeadMargins{0.65f, 0.65f, 0.8f, 0.4f};
constexpr int kHeadBorder = 4;  // pixels
// Must differ from the levels that the threshold leaves, or the filled head could not be told from
// the rest.
constexpr uint8_t kHeadMark = 128;

/// Dark parts of the person are raised to 3/16 of the mask first.
constexpr int Blend(int guide, int mask) { return (std::max(mask * 3 >> 4, guide) >> 1) + (mask >> 1); }

/// Marks what is joined to the centre of the face. A centre off the mask marks the background, and with it everything
/// beyond the head's box.
Result MarkHead(ConstView<uint8_t> mask, const Rect& face, int32_t faceCode, Plane<uint8_t>& marks) {
  RETURN_IF_FAILED(marks.allocateZeroed(mask.size()));
  const Rect head = ExpandFaceRect(face, faceCode, kHeadMargins, kHeadBorder, mask.size()).bordered;
  if (!Rect_IsEmpty(head)) ImageMat_ThresholdAbove(nullptr, mask.crop(head), marks.crop(head), 0);
  const Point centre{(face.left + face.right) >> 1, (face.top + face.bottom) >> 1};
  // With its centre outside the image nothing is marked, and the head is blended like the rest of
  // the person.
  if (!marks.contains(centre.x, centre.y)) return POK;
  return ImgPlane_FloodFillU8(marks, centre, kHeadMark, nullptr, 8);
}

}  // namespace

// The grid is emptied before the first check, so an early return cannot leave an old one behind.
Result DoICFTask(TaskPool* pool, const GuideSources& sources, Owned<GuideGrid>& grid) {
  grid.reset();
  if (!pool) return PERR_INVALID_ARG;
  Plane<uint8_t> guide;
  RETURN_IF_FAILED(guide.allocate(sources.luma.size()));
  const ToneLut curve = BuildLogToneLut(kToneGain, kToneWhiteLevel);
  const auto brighten = [levels = curve.data()](uint8_t luma) { return levels[luma]; };
  Pointwise_Apply(nullptr, guide.size(), guide, brighten, sources.luma);
  if (!sources.portraitMask.empty())
    RETURN_IF_FAILED(BlendGuideWithSegMask(guide, sources.portraitMask, sources.faces));
  grid = DispRefine_CreateGuideGrid(pool, guide, sources.chroma, kPictureGridParam);
  EngineLog_Stage("ICF end \n");
  return grid ? POK : PERR_NO_MEMORY;
}

Result BlendGuideWithSegMask(View<uint8_t> guide, ConstView<uint8_t> mask, const FaceBoxList& faces) {
  if (faces.count != 1) {
    // A luma of 20 becomes 23 + 127 = 150 under a mask of 255, but 10 under a mask of 0. The sum
    // stays within 254.
    const auto everywhere = [](int luma, int person) { return Blend(luma, person); };
    Pointwise_Apply(nullptr, guide.size(), guide, everywhere, guide, mask);
    return POK;
  }
  Plane<uint8_t> marks;
  RETURN_IF_FAILED(MarkHead(mask, faces.rects[0], faces.values[0], marks));
  // For a luma of 100 and a mask of 255 this gives 50 on the head and 177 beside it.
  const auto besideHead = [](int luma, int person, int mark) { return Blend(luma, mark == kHeadMark ? 0 : person); };
  Pointwise_Apply(nullptr, guide.size(), guide, besideHead, guide, mask, marks.view());
  return POK;
}

}  // namespace zeph
