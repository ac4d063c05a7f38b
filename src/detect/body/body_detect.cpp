/*
 * Each detection uses one of two detectors: the tracking one on a region around the last box, or
 * the full-frame one when there is no such region. The image is sampled into that detector's
 * input, the net runs, overlapping boxes are dropped and the rest are mapped back to image pixels.
 * The outcome then updates the engine's last box, presence flag and ring of hits, which steer the
 * next call's choice and decide whether a tracking mode reports anything.
 */
#include "detect/body/body_detect.h"

#include <bitset>

#include "base/numeric.h"
#include "base/plane_image.h"
#include "detect/body/managed.h"
#include "detect/body/selection.h"

namespace zeph {

struct BodyDetEngine {
  MemMgr* hMemMgr = nullptr;
  // A copy of the owner's deleter, kept because callers hold a raw pointer; BodyDet_Release frees
  // the engine with it.
  Releaser<BodyDetEngine> release;
  Owned<BodyDetector> fullFrameDetector;
  Owned<BodyDetector> trackingDetector;
  uint8_t orientation = kBodyTurn0;
  Rect lastBox{};  ///< of the last call that found a body
  bool present = false;
  std::bitset<8> hits;  ///< a ring over the last calls
  // Wraps at 256, a multiple of the ring's 8 slots, so the ring index runs on without a jump.
  uint8_t calls = 0;
};

namespace {

struct PathLimits {
  float score;
  float overlap;
  float minSide;  ///< as a share of the input's
};

constexpr PathLimits kFullFrameLimits{0.5f, 0.3f, 0.2f};
// A body that has not moved fills 1 / 1.5, about two thirds, of the grown region, so a larger
// smallest side can be asked for here than in the full frame.
constexpr PathLimits kTrackingLimits{0.4f, 0.4f, 0.4f};
constexpr size_t kSteadyHits = 6;

/// The last box grown by a quarter on each side; empty when this call looks at the full frame.
Rect TrackingRegion(const BodyDetEngine& engine, uint64_t mode, Size image) {
  if (mode == kBodyFullFrame || (mode == kBodyTrackWhilePresent && !engine.present)) return {};
  const Rect& box = engine.lastBox;
  // The 64-bit differences cannot overflow. A box from 100 to 200 grows to 75 to 225; one wholly
  // outside the image is clamped to an empty region, which leads to the full frame.
  const int64_t dx = (int64_t{box.right} - box.left) / 4, dy = (int64_t{box.bottom} - box.top) / 4;
  const auto within = [](int64_t value, int side) { return static_cast<int32_t>(Clamp(value, 0, side)); };
  return {within(box.left - dx, image.width), within(box.top - dy, image.height), within(box.right + dx, image.width),
          within(box.bottom + dy, image.height)};
}

void Remember(BodyDetEngine& engine, bool tracking, BodyDetResult& result) {
  engine.present = result.count > 0;
  engine.hits[engine.calls % engine.hits.size()] = engine.present;
  // A miss keeps the last box, so kBodyTrackAlways goes on looking at the same place.
  if (!engine.present) return;
  if (tracking) BodyDet_FollowBody(engine.lastBox, result);
  engine.lastBox = result.rects[0];
}

// Must run after Remember, which needs the true count; a withheld hit thus still fills the ring.
// With one hit in the ring the presence is cleared and kBodyTrackWhilePresent searches the full
// frame next; with two it stays as it was.
void WithholdUnlessSteady(BodyDetEngine& engine, BodyDetResult& result) {
  if (engine.hits.count() >= kSteadyHits) return;
  result.count = 0;
  if (engine.hits.count() % 2 == 1) engine.present = false;  // only for odd counts, on purpose
}

}  // namespace

Result BodyDet_Create(MemMgr* manager, BodyDetEngine*& engine) {
  engine = nullptr;
  Owned<BodyDetEngine> made = BodyDet_MakeManaged<BodyDetEngine>(manager);
  if (!made) return PERR_NO_MEMORY;
  made->release = made.get_deleter();
  RETURN_IF_FAILED(
      BodyDet_CreateNet256(manager, made->fullFrameDetector, kFullFrameLimits.score, kFullFrameLimits.overlap));
  RETURN_IF_FAILED(
      BodyDet_CreateNet192(manager, made->trackingDetector, kTrackingLimits.score, kTrackingLimits.overlap));
  engine = made.release();
  return POK;
}

Result BodyDet_Release(MemMgr* manager, BodyDetEngine*& engine) {
  if (!engine || engine->hMemMgr != manager) return PERR_INVALID_ARG;
  // Copied out first, since the deleter inside the engine is destroyed along with it.
  const Releaser<BodyDetEngine> release = engine->release;
  release(std::exchange(engine, nullptr));
  return POK;
}

Result BodyDet_SetOrientation(BodyDetEngine* engine, uint8_t orientation) {
  if (!engine) return PERR_INVALID_ARG;
  engine->orientation = orientation;
  return POK;
}

Result BodyDet_Detect(MemMgr* manager, BodyDetEngine* engine, const PlaneImage* image, uint64_t mode,
                      BodyDetResult* result) {
  if (!engine || !image || !result || engine->hMemMgr != manager) return PERR_INVALID_ARG;
  *result = {};
  ++engine->calls;

  const Rect region = TrackingRegion(*engine, mode, PlaneImage_Size(*image));
  const bool tracking = !Rect_IsEmpty(region);
  BodyDetector& detector = tracking ? *engine->trackingDetector : *engine->fullFrameDetector;
  BodyAffine inverse;
  // A failed preparation returns before Remember, so the last box and the presence stay as they
  // were.
  RETURN_IF_FAILED(tracking ? BodyDet_PrepareRegion(engine->orientation, *image, detector.input, region, inverse)
                            : BodyDet_PrepareFullFrame(engine->orientation, *image, detector.input, inverse));

  const Result netResult = BodyDet_Forward(detector);  // a failed run counts as one that found nobody
  BodyDet_SuppressOverlaps(detector.boxes.span(), detector.overlapThreshold);
  const float minSide = (tracking ? kTrackingLimits : kFullFrameLimits).minSide;
  BodyDet_ReportBoxes(detector.boxes.span(), minSide, detector.input.i32Width, inverse, *result);
  Remember(*engine, tracking, *result);
  if (mode != kBodyFullFrame) WithholdUnlessSteady(*engine, *result);
  return netResult;
}

}  // namespace zeph
