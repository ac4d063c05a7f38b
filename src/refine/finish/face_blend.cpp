#include "engine/context/face_rect.h"
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/finish/finish.h"

namespace zeph {
namespace {

constexpr FaceMargins kHeadMargins{0.65f, 0.65f, 0.8f, 0.4f};
constexpr int kHeadBorder = 4;

constexpr uint8_t kKeep = 0, kSubjectLike = 32, kTowardUnsolved = 192, kTakeSolved = 255;

// Levels of the portrait masks and of the texture map.
constexpr uint8_t kMaybePerson = 17, kPerson = 129, kSurelyPerson = 193;
constexpr uint8_t kMaxFlatTexture = 2;

struct FaceLevels {
  int face;       ///< the most frequent level in the face's box
  int nearBelow;  ///< halfway from there to the background
  int step;       ///< one disparity
  int largePull;  ///< by more than this the solve has drawn a pixel to the subject
};

FaceLevels MeasureFace(ConstView<uint8_t> solved, const Rect& box, int32_t scale) {
  const int face = DispRefine_Mode(DispRefine_CountLevels(solved.crop(box)));
  const int far = ImageMat_HistPercentileRange(solved, 50).high;
  const int step = DispRefine_Round(DispRefine_LevelsPerStep(scale));
  return {face, DispRefine_PartWay(face, far, 2), step, std::max(2 * step, (far - face) / 8)};
}

uint8_t MarkSubject(const FaceLevels& levels, int unsolved, int solved, uint8_t texture, uint8_t person) {
  if (texture <= kMaxFlatTexture && person < kMaybePerson) return kKeep;
  return solved < levels.nearBelow || unsolved - solved > levels.largePull ? kSubjectLike : kKeep;
}

uint8_t CorrectMark(const FaceLevels& levels, uint8_t mark, int unsolved, int solved, uint8_t person) {
  if (person >= kSurelyPerson && std::abs(solved - levels.face) < levels.step) return kKeep;
  if (unsolved == 0 || unsolved >= levels.nearBelow || person < kPerson || solved - unsolved == levels.step)
    return mark;
  return solved - unsolved > levels.step ? kTowardUnsolved : kKeep;
}

int Blend(uint8_t mark, int current, int unsolved, int solved, int person) {
  const int weight = mark == kTowardUnsolved ? Clamp(person - 64, 0, 128) : 0;
  return mark == kTakeSolved ? solved : ((128 - weight) * current + weight * unsolved + 64) >> 7;
}

int Midpoint(int32_t a, int32_t b) { return static_cast<int>((int64_t{a} + b) >> 1); }

}  // namespace

bool DispRefine_CanBlendFace(const RefineScene& scene) {
  return scene.faces.count == 1 && !scene.portraitMask.empty() && !scene.savedPortraitMask.empty();
}

Result DispRefine_BlendFaceRegion(TaskPool* pool, ConstView<uint8_t> unsolved, ConstView<uint8_t> solved,
                                  const RefineMaps& maps, const RefineScene& scene) {
  if (!DispRefine_CanBlendFace(scene)) return POK;
  const Size size = solved.size();
  const Rect face = scene.faces.rects[0], visible = Rect_Clip(face, size);
  if (Rect_IsEmpty(visible)) return POK;
  Plane<uint8_t> marks;
  RETURN_IF_FAILED(marks.allocateZeroed(size));
  const FaceLevels levels = MeasureFace(solved, visible, maps.scale);
  const Rect head =
      Rect_Clip(ExpandFaceRect(face, scene.faces.values[0], kHeadMargins, kHeadBorder, size).bordered, size);
  const View<uint8_t> headMarks = marks.crop(head);

  Pointwise_Apply(
      pool, headMarks.size(), headMarks, [levels](auto... pixel) { return MarkSubject(levels, pixel...); },
      unsolved.crop(head), solved.crop(head), maps.sideB.crop(head), scene.savedPortraitMask.crop(head));
  // From an unmarked centre this spreads over the whole map, which then keeps the solve as it was.
  const Point centre{Midpoint(face.left, face.right), Midpoint(face.top, face.bottom)};
  RETURN_IF_FAILED(DispRefine_FillFrom(marks, centre, kTakeSolved));
  Pointwise_Apply(
      pool, headMarks.size(), headMarks, [levels](auto... pixel) { return CorrectMark(levels, pixel...); }, headMarks,
      unsolved.crop(head), solved.crop(head), scene.portraitMask.crop(head));
  Pointwise_Apply(
      pool, size, maps.disparity, [](auto... pixel) { return Blend(pixel...); }, marks.view(), maps.disparity, unsolved,
      solved, scene.portraitMask);
  return POK;
}

}  // namespace zeph
