/*
 * Finds hands by scaling a region of the image to the net's square input, running the net, and
 * mapping its boxes back to image pixels. Creation parses the net, loads its weights and allocates
 * the engine's buffers; each detection then refills them in turn, ending with the result arrays.
 * The region is the whole image or, after a single small hand, a square around it, and each of the
 * two has its own way back to pixels.
 */
#include "detect/hand/hand_detector.h"

#include <cstdio>
#include <optional>

#include "base/numeric.h"
#include "base/plane_image.h"
#include "detect/hand/boxes.h"
#include "detect/hand/input.h"

namespace zeph {

// The buffers up to `probabilities` are sized by the net. The last three have room for `maxHands`
// and are what a result points to, with one index for the same hand in each.
struct HandDetEngine {
  Owned<TaskPool> pool;
  HandNet net;
  Plane<Pixel3> color;
  Buffer<float> input;
  Buffer<HandBox> boxes;
  Plane<float> probabilities;  ///< a row for each box

  Buffer<Rect> rects;
  Buffer<uint64_t> flags;
  Buffer<float> scores;
};

namespace {

constexpr float kScoreThreshold = 0.7f;
constexpr float kOverlapThreshold = 0.4f;

/// The type mask's bit for each class.
constexpr int kBitOfClass[] = {1, 2, 3, 6, 5, 4, 7, 8, 9, 10, 11};

Result Build(HandDetEngine& engine, MemMgr* memory, int maxHands, std::string_view description,
             std::span<const float> weights) {
  engine.pool = TaskPool_CreateOwned(0, memory);
  if (!engine.pool) return PERR_NO_MEMORY;
  RETURN_IF_FAILED(HandNet_ParseConfig(description, memory, engine.net));
  RETURN_IF_FAILED(HandNet_LoadWeights(engine.net, weights));
  const int side = engine.net.input.width;
  if (engine.net.input != HandShape{side, side, 3} || engine.net.layers.empty()) return PERR_INVALID_ARG;
  const HandNetLayer& region = engine.net.layers.back();
  if (region.type != HandLayerType::kRegion) return PERR_INVALID_ARG;

  // One box for each anchor of each cell: 13 * 13 * 9 = 1521 for the built-in net.
  const int total = region.out.area() * region.num;
  RETURN_IF_FAILED(engine.boxes.allocate(total, memory));
  RETURN_IF_FAILED(engine.probabilities.allocate({region.classes, total}, memory));
  RETURN_IF_FAILED(engine.color.allocate({side, side}, memory));
  RETURN_IF_FAILED(engine.input.allocate(engine.net.input.count(), memory));
  RETURN_IF_FAILED(engine.rects.allocateZeroed(maxHands, memory));
  RETURN_IF_FAILED(engine.flags.allocateZeroed(maxHands, memory));
  return engine.scores.allocateZeroed(maxHands, memory);
}

/// Five times as wide as the previous hand, if there was just one and that fits.
std::optional<HandRoi> SquareAroundHand(Size image, const HandDetResult* previous) {
  if (!previous || previous->count != 1) return std::nullopt;
  const Rect hand = previous->rects[0];
  const int width = Rect_Width(hand), side = 5 * width;
  const float ratio = static_cast<float>(width) / static_cast<float>(std::min(image.width, image.height));
  // The limit of a fifth also guarantees that the square fits into the image, so the clamps below
  // have a valid range.
  if (width <= 0 || ratio >= 0.2) return std::nullopt;
  // The square begins two hand widths before the hand: one 40 wide at 300 gives 220 to 420.
  // Clearing the lowest bit makes the start even, as the half-size chroma needs, and cannot move
  // it below 0.
  const int left = Clamp(hand.left - 2 * width, 0, image.width - side) & ~1;
  const int top = Clamp(hand.top - 2 * width, 0, image.height - side) & ~1;
  return HandRoi{{left, top, left + side, top + side}};
}

HandRoi WholeImage(Size image) {
  // The longer side fills the input: 640 by 480 gives factors of 1 and 0.75.
  const auto longer = static_cast<float>(std::max(image.width, image.height));
  return {{0, 0, image.width, image.height},
          static_cast<float>(image.width) / longer,
          static_cast<float>(image.height) / longer};
}

Rect ToPixels(const HandBox& box, Size size) {
  const auto edge = [](double centre, double offset, int side) {
    // Boxes hold centre and size as fractions. At 640 pixels, centre 0.5 and width 0.25 give the
    // edges 240 and 400.
    return SaturateCast<int>((centre + offset / 2) * side);
  };
  return {std::max(edge(box.x, -box.w, size.width), 0), std::max(edge(box.y, -box.h, size.height), 0),
          std::min(edge(box.x, box.w, size.width), size.width - 1),
          std::min(edge(box.y, box.h, size.height), size.height - 1)};
}

Rect PlaceInImage(const HandBox& box, const HandRoi& roi, int angle) {
  // The turn is undone on the fractions first. At 90 degrees the net's x runs up the image, hence
  // `1 - box.x` for y.
  const auto [x, y, w, h] = angle == 90    ? HandBox{box.y, 1 - box.x, box.h, box.w}
                            : angle == 180 ? HandBox{1 - box.x, 1 - box.y, box.w, box.h}
                            : angle == 270 ? HandBox{1 - box.y, box.x, box.h, box.w}
                                           : box;
  // Dividing by the factors leaves out the black part: y 0.375 at a factor of 0.75 is 0.5 of the
  // image. The whole image starts at 0, so right and bottom are its size.
  return ToPixels({x / roi.sx, y / roi.sy, w / roi.sx, h / roi.sy}, {roi.rect.right, roi.rect.bottom});
}

Rect PlaceInSquare(const HandBox& box, const Rect& square, int angle) {
  const int side = Rect_Width(square);
  // The square fills the input, so no factor applies. The box is cut to the square before it is
  // turned: with a side of 200 at 180 degrees, edges 20 and 60 become 140 and 180.
  const auto [l, t, r, b] = ToPixels(box, {side, side});
  const Rect turned = angle == 90    ? Rect{t, side - r, b, side - l}
                      : angle == 180 ? Rect{side - r, side - b, side - l, side - t}
                      : angle == 270 ? Rect{side - b, l, side - t, r}
                                     : Rect{l, t, r, b};
  return {square.left + turned.left, square.top + turned.top, square.left + turned.right, square.top + turned.bottom};
}

/// 0 when the mask does not admit the class.
uint64_t FlagOfClass(int kind, uint64_t typeMask) {
  if (typeMask & kAnyHandType) return kAnyHandType;
  // The shift binds before the `&`: class 3 has bit 6, so the mask must contain 64, which is then
  // the flag.
  return kind < std::ssize(kBitOfClass) ? typeMask & uint64_t{1} << kBitOfClass[kind] : 0;
}

/// Fills the engine's result arrays from the net's output, and returns the count.
template <typename Place>
int VHD_PostProcess(HandDetEngine& engine, uint64_t typeMask, const Place& place) {
  HandNet_CollectBoxes(engine.net.layers.back(), kScoreThreshold, engine.boxes.span(), engine.probabilities);
  HandNet_SuppressOverlaps(engine.boxes.span(), engine.probabilities, engine.net.memory, kOverlapThreshold);
  size_t count = 0;
  for (int index = 0; index < engine.probabilities.height && count < engine.rects.size(); ++index) {
    const std::span<const float> row(engine.probabilities.row(index), engine.probabilities.width);
    const int kind = HandNet_MaxIndex(row);
    const uint64_t flag = FlagOfClass(kind, typeMask);
    // Only the best class counts: a box is dropped when the mask does not admit that one, whatever
    // its other classes score. A score equal to the threshold is dropped too.
    if (row[kind] <= kScoreThreshold || flag == 0) continue;
    const Rect rect = place(engine.boxes[index]);
    if (Rect_IsEmpty(rect)) continue;  // it lay in the black part of the input
    engine.rects[count] = rect;
    engine.flags[count] = flag;
    engine.scores[count++] = row[kind];
  }
  return static_cast<int>(count);
}

}  // namespace

Result VHD_Create(MemMgr* memory, int32_t maxHands, HandDetEngine** engine) {
  return VHD_CreateWithNet(memory, maxHands, HandNet_BuiltInDescription(), HandNet_BuiltInWeights(), engine);
}

Result VHD_CreateWithNet(MemMgr* memory, int32_t maxHands, std::string_view description, std::span<const float> weights,
                         HandDetEngine** engine) {
  if (!engine || *engine) return VHD_ERR_INVALID_ARG;
  const Result result = CatchAsResult([&]() -> Result {
    // The owner destroys a half-built engine on an early return, and the caller's pointer is set
    // only after success.
    Owned<HandDetEngine> built = MakeOwned<HandDetEngine>();
    RETURN_IF_FAILED(Build(*built, memory, maxHands, description, weights));
    *engine = built.release();
    return POK;
  });
  return result == POK ? result : VHD_ERR_NO_MEMORY;
}

Result VHD_Release(HandDetEngine** engine) {
  if (!engine || !*engine) return VHD_ERR_NO_ENGINE;
  Delete(std::exchange(*engine, nullptr));
  return POK;
}

Result VHD_Detect(HandDetEngine* engine, const PlaneImage* image, int32_t angle, uint64_t typeMask,
                  const HandDetResult* previous, HandDetResult* result) {
  if (!engine || !image || !result) return VHD_ERR_INVALID_ARG;
  const Size size = PlaneImage_Size(*image);
  if (size.width < 2 || size.height < 2) {
    std::puts("Wrong input image size!");
    return VHD_ERR_INVALID_ARG;
  }
  const uint32_t format = image->u32Format;
  if (format != PIXEL_NV21 && format != PIXEL_NV12 && format != PIXEL_I420) return VHD_ERR_INVALID_ARG;
  if (!PlaneImage_IsValid(*image) || angle < 0 || angle > 270 || angle % 90 != 0) return VHD_ERR_INVALID_ARG;

  // `previous` may be the last result, even the same object as `result`: its rectangle is copied
  // here, before the result is reset and the engine's arrays are refilled.
  const std::optional<HandRoi> square = SquareAroundHand(size, previous);
  const HandRoi roi = square.value_or(WholeImage(size));
  VHD_ScaleROI(*image, roi, engine->color);
  VHD_BuildNetInput(engine->color, angle, engine->input.span());
  *result = {engine->rects.data(), engine->flags.data(), 0, engine->scores.data()};
  // The count is already 0 here, so a failure leaves an empty result.
  if (HandNet_Forward(engine->net, engine->pool.get(), engine->input.data()) != POK) return VHD_ERR_NO_MEMORY;
  result->count = VHD_PostProcess(*engine, typeMask, [&](const HandBox& box) {
    return square ? PlaceInSquare(box, roi.rect, angle) : PlaceInImage(box, roi, angle);
  });
  return POK;
}

}  // namespace zeph
