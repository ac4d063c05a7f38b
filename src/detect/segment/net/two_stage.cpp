/*
 * Computes an opacity plane with two nets. The first sees the whole image at a small size, and its
 * background probabilities become a trimap at image size. The second sees a crop of image and
 * trimap, and its result is scaled back into that crop of the opacity. The two entry points differ
 * in the crop and in what lies outside it: one bounds the trimap's non-background and leaves 0
 * around it, the other widens a region and keeps the coarse result around it.
 */
#include "detect/segment/net/two_stage.h"

#include "base/filter/small_filters.h"
#include "detect/segment/net/seg_region.h"

namespace zeph {
namespace {

// Probabilities of the background.
constexpr float kSureForegroundBelow = 0.14f;
// Between the two limits a pixel is undecided: 0.10 is foreground, 0.5 undecided, and 0.85 already
// background.
constexpr float kSureBackgroundFrom = 0.85f;

constexpr uint8_t kForeground = 255, kUndecided = 127, kBackground = 0;
// The resized trimap has blended levels, and the faintest of them should not stretch the crop.
constexpr uint8_t kLeastCroppedLevel = 31;

enum class Specks { kKept, kRemoved };

/// Gives the probabilities of background and foreground.
Result RunCoarseNet(const SegNetCtx& net, ConstView<Pixel3> image, OwnedSegPlanes& coarse) {
  const Size size = net.stage1Size;
  // Both stages' sizes are checked here, so a bad second size is found before the first net runs.
  if (std::min({size.width, size.height, net.stage2Size.width, net.stage2Size.height}) < 2) return PERR_INVALID_ARG;
  Plane<Pixel3> small;
  OwnedSegPlanes color;
  RETURN_IF_FAILED(small.allocate(size, net.memory));
  RETURN_IF_FAILED(color.allocate(size, 3, net.memory));
  RETURN_IF_FAILED(coarse.allocate(size, 2, net.memory));
  RETURN_IF_FAILED(SegRegion_ResizeColor(net.memory, image, small));
  SegPlanes_FromColor(small, 0, 255, color);
  RETURN_IF_FAILED(SegNetPass().input(net.inputNames[0], color).output(net.outputNames[0], coarse).run(net.net));
  // From here plane 0 holds the background's probability and plane 1 the foreground's.
  SegRegion_Softmax(coarse);
  return POK;
}

template <typename Rule>
Result MapToBytes(MemMgr* memory, ConstView<float> src, Plane<uint8_t>& dst, Rule rule) {
  RETURN_IF_FAILED(dst.allocate(src.size(), memory));
  // Goes row by row because the float rows may be padded.
  for (int y = 0; y < src.height; ++y) std::transform(src.row(y), src.row(y) + src.width, dst.row(y), rule);
  return POK;
}

// Builds two masks from the two limits. The wide one is grown by two pixels and the sure one
// shrunk by one, so an undecided band surrounds the sure foreground and the second net gets room
// to place the border.
Result BuildTrimap(MemMgr* memory, ConstView<float> background, Specks specks, Size size, Plane<uint8_t>& trimap) {
  const auto below = [](float limit) { return [=](float value) { return value < limit ? kForeground : kBackground; }; };
  Plane<uint8_t> sure, possible, scratch;
  RETURN_IF_FAILED(MapToBytes(memory, background, sure, below(kSureForegroundBelow)));
  RETURN_IF_FAILED(MapToBytes(memory, background, possible, below(kSureBackgroundFrom)));
  RETURN_IF_FAILED(scratch.allocate(background.size(), memory));
  // Must come before the growing, which would enlarge small specks and could join them to their
  // neighbours.
  if (specks == Specks::kRemoved) RETURN_IF_FAILED(SegRegion_LabelComponents(memory, possible));

  // With these sizes the filters can only run out of memory.
  if (ImgFilter_Max3x3(possible, possible, scratch) != PRIM_OK ||
      ImgFilter_Max3x3(possible, possible, scratch) != PRIM_OK || ImgFilter_Min3x3(sure, sure, scratch) != PRIM_OK) {
    return PERR_NO_MEMORY;
  }
  for (int y = 0; y < scratch.height; ++y) {
    for (int x = 0; x < scratch.width; ++x) {
      // Sure foreground is tested first, since the wide mask covers it too. The filters are done
      // with `scratch`, so it can take the result.
      scratch.at(x, y) = sure.at(x, y) ? kForeground : possible.at(x, y) ? kUndecided : kBackground;
    }
  }
  RETURN_IF_FAILED(trimap.allocate(size, memory));
  return SegRegion_ResizePlane(memory, scratch, trimap);
}

Rect BoundNonBackground(ConstView<uint8_t> trimap) {
  // Starts inverted, so the first hit sets every side and a trimap without hits leaves the box
  // empty. The right and bottom sides are exclusive: a single hit at column 3, row 5 gives 3, 5,
  // 4, 6.
  Rect box{trimap.width, trimap.height, 0, 0};
  for (int y = 0; y < trimap.height; ++y) {
    for (int x = 0; x < trimap.width; ++x) {
      if (trimap.at(x, y) < kLeastCroppedLevel) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), y + 1};
    }
  }
  return box;
}

/// Gives the opacity of the crop, at the second stage's size.
Result RunRefiningNet(const SegNetCtx& net, ConstView<Pixel3> image, ConstView<uint8_t> trimap, const Rect& crop,
                      Plane<uint8_t>& refined) {
  // `refined` serves twice: it first receives the resized trimap crop, which is the net's second
  // input, and then the result in place.
  const Size size = net.stage2Size;
  Plane<Pixel3> colorCrop;
  OwnedSegPlanes color, levels, alpha;
  RETURN_IF_FAILED(refined.allocate(size, net.memory));
  RETURN_IF_FAILED(colorCrop.allocate(size, net.memory));
  RETURN_IF_FAILED(color.allocate(size, 3, net.memory));
  RETURN_IF_FAILED(levels.allocate(size, 1, net.memory));
  RETURN_IF_FAILED(alpha.allocate(size, 1, net.memory));
  RETURN_IF_FAILED(SegRegion_CropResizePlane(net.memory, trimap, crop, refined));
  RETURN_IF_FAILED(SegRegion_CropResizeColor(net.memory, image, crop, colorCrop));
  SegPlanes_FromColor(colorCrop, 0, 255, color);
  SegPlanes_FromPlane(refined, 0, 255, levels[0]);

  SegNetPass pass;
  // The second net's names follow the first net's in the same arrays: inputs 1 and 2, and output
  // 1.
  pass.input(net.inputNames[1], color).input(net.inputNames[2], levels).output(net.outputNames[1], alpha);
  RETURN_IF_FAILED(pass.run(net.secondNet));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      uint8_t& level = refined.at(x, y);
      // Only exact 255 and 0 keep the trimap's decision. Blended levels from resizing go to the
      // net like 127 does, and an alpha of 0.2 gives 51.
      if (level != kForeground && level != kBackground) level = SaturateCast<uint8_t>(alpha[0].at(x, y) * 255);
    }
  }
  return POK;
}

// `opacity` may be a crop of a larger plane, and only the pixels in that view are written.
Result PasteResized(MemMgr* memory, ConstView<uint8_t> levels, View<float> opacity) {
  Plane<uint8_t> resized;
  RETURN_IF_FAILED(resized.allocate(opacity.size(), memory));
  RETURN_IF_FAILED(SegRegion_ResizePlane(memory, levels, resized));
  SegPlanes_FromPlane(resized, 0, 255, opacity);
  return POK;
}

Result RefineCrop(const SegNetCtx& net, ConstView<Pixel3> image, ConstView<uint8_t> trimap, const Rect& crop,
                  View<float> opacity) {
  Plane<uint8_t> refined;
  RETURN_IF_FAILED(RunRefiningNet(net, image, trimap, crop, refined));
  return PasteResized(net.memory, refined, opacity.crop(crop));
}

// Needs at least one region, as the largest is dereferenced. With 100 to 190 on both axes in an
// image of 400 by 400, left and top move by 60 to 40. The widened extent of 150 then adds 100 on
// the right and 60 at the bottom, which gives exclusive sides of 291 and 251.
Rect WidenLargestRegion(std::span<const Rect> regions, Size image) {
  // Doubles keep the differences and the area from overflowing an int.
  const auto span = [](int from, int to) { return static_cast<double>(to) - from; };
  const auto area = [&](const Rect& rect) { return span(rect.left, rect.right) * span(rect.top, rect.bottom); };
  const Rect region = *std::ranges::max_element(regions, {}, area);
  const int left = SaturateCast<int>(std::max(region.left - span(region.left, region.right) / 1.5, 0.0));
  const int top = SaturateCast<int>(std::max(region.top - span(region.top, region.bottom) / 1.5, 0.0));
  // The far sides grow by a share of the already widened extent.
  const int lastColumn = SaturateCast<int>(std::min(region.right + span(left, region.right) / 1.5, image.width - 1.0));
  const int lastRow = SaturateCast<int>(std::min(region.bottom + span(top, region.bottom) / 2.5, image.height - 1.0));
  return {left, top, lastColumn + 1, lastRow + 1};
}

Result SegNet_RunSubjectStages(const SegNetCtx& net, ConstView<Pixel3> image, ConstView<float> background,
                               View<float> opacity) {
  // The count may exceed the array, so it is capped. The caller has made sure that it is above 0.
  const auto regions = std::span(net.regions).first(std::min(net.regionCount, kSegNetMaxRegions));
  const Rect crop = WidenLargestRegion(regions, image.size());
  // A region far enough outside the image remains empty even after widening.
  if (Rect_IsEmpty(crop)) return PERR_INVALID_ARG;
  Plane<uint8_t> trimap;
  RETURN_IF_FAILED(BuildTrimap(net.memory, background, Specks::kRemoved, image.size(), trimap));
  return RefineCrop(net, image, trimap, crop, opacity);
}

}  // namespace

Result SegNet_RunTwoStage(const SegNetCtx& net, ConstView<Pixel3> image, View<float> opacity) {
  OwnedSegPlanes coarse;
  Plane<uint8_t> trimap;
  RETURN_IF_FAILED(RunCoarseNet(net, image, coarse));
  RETURN_IF_FAILED(BuildTrimap(net.memory, coarse[0], Specks::kKept, image.size(), trimap));
  // Cleared before the empty test, so an image without foreground succeeds with an opacity of 0
  // throughout.
  View_Fill(opacity, 0.f);
  const Rect crop = BoundNonBackground(trimap);
  if (Rect_IsEmpty(crop)) return POK;
  return RefineCrop(net, image, trimap, crop, opacity);
}

Result SegNet_RunSubject(const SegNetCtx& net, ConstView<Pixel3> image, View<float> opacity) {
  OwnedSegPlanes coarse;
  Plane<uint8_t> coarseMask;
  RETURN_IF_FAILED(RunCoarseNet(net, image, coarse));
  const auto toLevel = [](float probability) { return SaturateCast<uint8_t>(probability * 255); };
  RETURN_IF_FAILED(MapToBytes(net.memory, coarse[1], coarseMask, toLevel));
  // The coarse foreground fills the whole plane first, and the refinement then overwrites the
  // crop. If the refinement fails, the coarse result is what `opacity` holds.
  RETURN_IF_FAILED(PasteResized(net.memory, coarseMask, opacity));
  if (net.regionCount > 0) return SegNet_RunSubjectStages(net, image, coarse[0], opacity);
  opacity.at(0, 0) = 0;  // without a region the crop is this one pixel, and its refinement all 0
  return POK;
}

}  // namespace zeph
