// The steps from which the level refiners make the subject map: 255 where a pixel surely belongs to the person in
// focus. Unless a step says otherwise its planes have one size, and its only failure is PERR_NO_MEMORY.
#pragma once

#include <span>

#include "base/result.h"
#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Makes the in-focus `weight` follow the outlines of `colour`, into `subject`.
Result Vozirev_GuideByColour(TaskPool* pool, ConstView<uint8_t> weight, ConstView<Pixel3> colour,
                             View<uint8_t> subject);

/// Fades `subject` out between an eighth and a half of the view's high levels.
Result Vozirev_AttenuateByLevel(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> subject);

/// The ramp of Vozirev_LevelRampPool, guided by the colour and attenuated.
Result Vozirev_GuidedSubjectMap(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> subject,
                                ConstView<Pixel3> colour, int low, int span);

/// From a portrait mask makes `band`, a soft ring just outside the person that widens with the largest face, and
/// `grown`, the mask spread into that ring. The faces are in pixels of a map of size `map`.
Result Vozirev_PrepareSegMaps(TaskPool* pool, ConstView<uint8_t> portrait, View<uint8_t> grown, View<uint8_t> band,
                              std::span<const Rect> faces, Size map);

/// Clears `dst` and stretches `src`, of any size, over `rect`, unless that is empty or reaches outside.
Result Vozirev_PasteResized(TaskPool* pool, View<uint8_t> dst, ConstView<uint8_t> src, const Rect& rect);

/// Keeps `subject` where it is in focus, and where the portrait mask or its band vouches for it on flat ground.
Result Vozirev_WeightSubjectMap(TaskPool* pool, ConstView<uint8_t> levels, ConstView<uint8_t> grown,
                                ConstView<uint8_t> band, ConstView<uint8_t> luma, View<uint8_t> subject);

/// 255 within two pixels of where the grown mask shows anything.
Result Vozirev_SegPresenceMask(TaskPool* pool, View<uint8_t> dst, ConstView<uint8_t> grown);

/// Clears `subject` outside that presence.
Result Vozirev_GateBySegMap(TaskPool* pool, View<uint8_t> subject, ConstView<uint8_t> grown);

/// Within `rect`, which lies inside the planes, `levels` becomes `original` with the blur spread by two pixels.
Result Vozirev_DilateLevelsInRect(TaskPool* pool, View<uint8_t> levels, ConstView<uint8_t> original, const Rect& rect);

/// A gentler form, applied only within the presence of `grown`, which `accepted` receives.
Result Vozirev_BlendLevelsBySeg(TaskPool* pool, View<uint8_t> levels, ConstView<uint8_t> original,
                                View<uint8_t> accepted, ConstView<uint8_t> grown, const Rect& rect);

}  // namespace zeph
