// Counts narrow near structures: near pixels that a closing of the map would push far back.
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "refine/common/clean_disparity.h"
#include "refine/common/map_tools.h"
#include "refine/common/windows.h"
#include "refine/refine.h"

namespace zeph {
namespace {

/// Areas are given for a map of this size, and scale with the map.
constexpr double kReferenceArea = 1008 * 756;
// Pixel counts at the reference size; a structure has to be strictly larger than the scaled value
// to count.
constexpr int kFaceStructureArea = 800;
constexpr int kTopStructureArea = 550;
constexpr int kTopStructureAreaLowLight = 350;

// In shares of the map's range of levels.
constexpr double kNearShare = 0.33;
// A step is a difference between two levels, so the low end of the range is not added to it.
constexpr double kFaceStepShare = 0.67;
constexpr double kTopStepShare = 0.6;

// The states a pixel of the marks passes through: near, then near and connected to the centre
// (face window only), then narrow, then counted. They have to differ from each other and from 0,
// because each stage picks its input by exact value.
constexpr uint8_t kNear = 255, kNearAndJoined = 128, kNarrow = 192, kCounted = 64;

struct Analysis {
  TaskPool* pool;
  const RefineMaps& maps;
  PercentileRange range;

  // Truncates, so a range from 40 to 200 with a share of 0.67 gives 107 levels.
  int shareOfRange(double share) const { return static_cast<int>((range.high - range.low) * share); }
  // The area follows the map's pixel count: a 504 x 378 map has a quarter of the reference, so 800
  // becomes 200.
  int scaledArea(int area) const {
    return DispRefine_Round(static_cast<double>(maps.disparity.width) * maps.disparity.height / kReferenceArea * area);
  }
};

/// The band along the picture's upper edge, and the same without its outermost strip.
struct TopWindows {
  Rect band{};
  Rect inner{};
};

// The rotation decides which side of the map holds the picture's upper edge: the top for 0, the
// right for 90, the bottom for 180, the left for 270. The inner window drops 5 % of the map's
// extent at that side. Another angle gives empty rectangles, which the caller takes as nothing to
// count.
TopWindows FindTopWindows(Size map, int degree) {
  const auto x = [&](double share) { return DispRefine_Round(share * map.width); };
  const auto y = [&](double share) { return DispRefine_Round(share * map.height); };
  const auto window = [](int left, int top, int width, int height) {
    return Rect{left, top, left + width, top + height};
  };
  switch (degree) {
    case 0:
      return {window(x(0.25), 0, x(0.4), y(0.2)), window(x(0.25), y(0.05), x(0.4), y(0.2) - y(0.05))};
    case 90:
      return {window(x(0.8), y(0.25), x(0.2), y(0.4)), window(x(0.8), y(0.25), x(0.15), y(0.4))};
    case 180:
      return {window(x(0.35), y(0.8), x(0.4), y(0.2)), window(x(0.35), y(0.8), x(0.4), y(0.15))};
    case 270:
      return {window(0, y(0.35), x(0.2), y(0.4)), window(x(0.05), y(0.35), x(0.2) - x(0.05), y(0.4))};
    default:
      return {};
  }
}

/// Cleans a copy of a window of the map, and marks its near pixels.
Result CleanAndMarkNear(const Analysis& analysis, View<uint8_t> window, Plane<uint8_t>& marks) {
  // The cleaning works in place, so callers pass a clone, and their later comparison with the
  // closed copy uses the cleaned levels.
  RETURN_IF_FAILED(DispRefine_CleanDisparity(analysis.pool, window, analysis.maps.scale, HoleFilling::kByRegion));
  RETURN_IF_FAILED(marks.allocate(window.size()));
  // Lower levels are nearer. With a range from 40 to 200 the limit is 92, so levels up to 91 are
  // marked.
  const int nearBelow = static_cast<int>((analysis.range.high - analysis.range.low) * kNearShare + analysis.range.low);
  Pointwise_Apply(
      nullptr, window.size(), marks, [=](uint8_t d) { return d < nearBelow ? kNear : 0; }, window);
  return POK;
}

// Closing lifts a narrow near part to the level around it, so a large rise marks a narrow
// structure. With a step of 107, a pixel at 60 that closes to 180 is marked, and one that closes
// to 160 is not. Pixels in another state than `candidate` keep their mark, which is how the face
// window leaves out unconnected near areas.
void MarkNarrow(ConstView<uint8_t> window, ConstView<uint8_t> closed, View<uint8_t> marks, uint8_t candidate,
                int minStep) {
  const auto mark = [=](uint8_t old, uint8_t d, uint8_t behind) {
    return old == candidate && static_cast<uint8_t>(behind - d) > minStep ? kNarrow : old;
  };
  Pointwise_Apply(nullptr, marks.size(), marks, mark, marks, window, closed);
}

// Adds to `count` and does not reset it. Small regions are recoloured to kCounted like large ones;
// the area only decides whether they add to the count.
Result CountStructures(View<uint8_t> marks, int areaAbove, int& count) {
  return ImgPlane_ForEachRegion(marks, kNarrow, kCounted, 8, [&](const FloodFillStats& region, Point) {
    count += region.area > areaAbove;
    return kCounted;
  });
}

Result CountAroundFace(const Analysis& analysis, const FaceBoxList& faces, int& count) {
  const Rect rect = DispRefine_FaceWindow(analysis.maps.disparity.size(), faces);
  if (Rect_IsEmpty(rect)) return POK;
  Plane<uint8_t> window, marks, closed;
  RETURN_IF_FAILED(DispRefine_Clone(analysis.maps.disparity.crop(rect), window));
  RETURN_IF_FAILED(CleanAndMarkNear(analysis, window, marks));
  // Cloned after the cleaning, since otherwise the cleaning's own changes would show up as steps.
  RETURN_IF_FAILED(DispRefine_Clone(window, closed));
  RETURN_IF_FAILED(DispRefine_Close(analysis.pool, closed, kElementEllipse9, 6));
  // Only near pixels joined to the window's centre go on as candidates; other near areas keep
  // kNear and are passed over by MarkNarrow.
  RETURN_IF_FAILED(DispRefine_FillFrom(marks, {marks.width / 2, marks.height / 2}, kNearAndJoined));
  MarkNarrow(window, closed, marks, kNearAndJoined, analysis.shareOfRange(kFaceStepShare));
  return CountStructures(marks, analysis.scaledArea(kFaceStructureArea), count);
}

Result CountAlongTop(const Analysis& analysis, const RefineScene& scene, int& count) {
  const ConstView<uint8_t> disparity = analysis.maps.disparity;
  const auto [band, inner] = FindTopWindows(disparity.size(), scene.degree);
  if (Rect_IsEmpty(inner) || !Rect_IsInside(band, disparity.size())) return POK;
  Plane<uint8_t> window, marks, closed;
  RETURN_IF_FAILED(DispRefine_Clone(disparity.crop(band), window));
  // A mask of another size cannot be cropped with the same rectangle, so it is ignored. The
  // person's pixels are moved to the far end of the range before the cleaning, so that the person
  // is not taken for a near structure.
  if (SameSize(scene.portraitMask, disparity)) {
    const auto withoutPerson = [far = analysis.range.high](uint8_t d, uint8_t person) { return person ? far : d; };
    Pointwise_Apply(nullptr, window.size(), window, withoutPerson, window.view(), scene.portraitMask.crop(band));
  }
  RETURN_IF_FAILED(CleanAndMarkNear(analysis, window, marks));
  RETURN_IF_FAILED(DispRefine_Clone(window, closed));
  // Undoing the dilations in reverse order makes the four passes one closing by a larger combined
  // element.
  RETURN_IF_FAILED(ImgPlane_Morph(analysis.pool, closed,
                                  {MorphPass::Dilate(kElementEllipse9, 3), MorphPass::Dilate(kElementEllipse7),
                                   MorphPass::Erode(kElementEllipse7), MorphPass::Erode(kElementEllipse9, 3)}));
  MarkNarrow(window, closed, marks, kNear, analysis.shareOfRange(kTopStepShare));
  // The closing and marking ran on the whole band, so the inner window has its surroundings; only
  // the counting is limited to it. The rectangle is moved into the band's coordinates: at degree 0
  // and a height of 756 it starts at row 38.
  const Rect innerOfBand{inner.left - band.left, inner.top - band.top, inner.right - band.left,
                         inner.bottom - band.top};
  const int area = analysis.scaledArea(scene.lowLight ? kTopStructureAreaLowLight : kTopStructureArea);
  return CountStructures(marks.crop(innerOfBand), area, count);
}

}  // namespace

Result DispRefine_AnalyseSubject(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene, NarrowFlags& flags) {
  flags = {};
  // With several faces or bodies both flags stay clear.
  if (scene.faces.count > 1 || scene.bodies.count > 1) return POK;
  const Analysis analysis{pool, maps, ImageMat_HistPercentileRangeNonZero(maps.disparity, 50)};

  // Too many structures clear a flag again, on purpose.
  int aroundFace = 0, alongTop = 0;
  // When there is a body, the count stays 0 and the face flag stays clear, while the top is still
  // examined.
  if (scene.bodies.empty()) RETURN_IF_FAILED(CountAroundFace(analysis, scene.faces, aroundFace));
  // Both ends are included: 6 and 10 set the flag, 5 and 11 do not.
  flags.face = aroundFace >= 6 && aroundFace <= 10;
  RETURN_IF_FAILED(CountAlongTop(analysis, scene, alongTop));
  flags.top = alongTop >= 4 && alongTop <= 6;
  return POK;
}

}  // namespace zeph
