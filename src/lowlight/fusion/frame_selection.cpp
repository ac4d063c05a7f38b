/*
 * Scores the frames of a burst for sharpness, picks the reference, and then thins out the burst.
 * The two entry points run in that order: the first fills the scores in the state, and the second
 * reads them together with the choice made from them. Between the two calls the scores and the
 * choice must therefore stay matched. The selection ends by rewriting the usage flags in the
 * state.
 */
#include "lowlight/fusion/frame_selection.h"

#include <tuple>

#include "base/bands.h"
#include "lowlight/fusion/sharpness.h"

namespace zeph {
namespace {

constexpr float kSharpEnough = 0.85f;  ///< of the reference's score
constexpr int kSmallBurst = 4;         ///< up to here a weakest frame that is sharp enough is no drop candidate
constexpr int kLargeBurst = 6;         ///< from here on the drop candidate goes however sharp it is

float LeastScore(int32_t referenceScore) { return kSharpEnough * static_cast<float>(referenceScore); }

Result Fusion_ScoreFrames(TaskPool* pool, std::span<const PlaneImage> frames, FusionState& state) {
  state.lSharpness.fill(0);
  // Each task writes only the slot of its own frame, so the tasks need no lock. Slots beyond the
  // burst keep the 0 from the fill.
  return RunTasks(pool, static_cast<int>(frames.size()), [&](int index) {
    uint32_t score = 0;
    const Result result = Fusion_SharpnessScore(frames[index], score);
    state.lSharpness[index] = static_cast<int32_t>(score);
    return result;
  });
}

/// Cuts `kept` down to `lInputImgNumber` frames, and returns the reference among them.
int KeepSharpest(const FusionState& state, int reference, FusionVec<int>& kept) {
  const auto& scores = state.lSharpness;
  const int limit = state.lInputImgNumber;
  // The reference sorts first whatever its score, then come higher scores, then lower indices. The
  // caller guarantees a limit of at least 1 and more frames than that, so both elements compared
  // at the cut exist.
  const auto rank = [&](int frame) { return std::tuple(frame != reference, -int64_t{scores[frame]}, frame); };
  std::sort(kept.begin(), kept.end(), [&](int a, int b) { return rank(a) < rank(b); });
  const bool cutsBetweenEquals = scores[kept[limit]] == scores[kept[limit - 1]];
  kept.resize(limit);
  std::sort(kept.begin(), kept.end());
  if (cutsBetweenEquals) return reference;
  // Searching backwards finds the last of equal maxima. With scores 900, 1000, 1000, 950,
  // reference 1 and a limit of 2, frames 1 and 2 stay and 2 becomes the reference; with a limit of
  // 1 the cut falls between equals, and 1 remains.
  return *std::max_element(kept.rbegin(), kept.rend(), [&](int a, int b) { return scores[a] < scores[b]; });
}

}  // namespace

Result Fusion_ChooseReference(TaskPool* pool, std::span<const PlaneImage> frames, FusionState& state,
                              FusionChoice& choice) {
  RETURN_IF_FAILED(Fusion_ScoreFrames(pool, frames, state));
  const auto& scores = state.lSharpness;
  int best = -1, worst = -1;
  for (int frame = 0; frame < std::ssize(frames); ++frame) {
    if (!state.lFrameUsed[frame]) continue;
    if (best < 0 || scores[frame] > scores[best]) best = frame;
    if (worst < 0 || scores[frame] < scores[worst]) worst = frame;
  }
  if (best < 0) return PERR_INVALID_ARG;
  // In a burst of four with a best score of 1000, a weakest frame of 860 is spared, as it lies
  // above 850; one of 840 becomes the candidate.
  const bool spared = std::ssize(frames) <= kSmallBurst && LeastScore(scores[best]) < static_cast<float>(scores[worst]);
  choice = {best, spared ? -1 : worst};
  return POK;
}

FusionSelection Fusion_SelectFrames(FusionState& state, int frameCount, FusionChoice choice) {
  FusionVec<int> kept;
  for (int frame = 0; frame < frameCount; ++frame) {
    const bool blurred = static_cast<float>(state.lSharpness[frame]) < LeastScore(state.lSharpness[choice.reference]);
    const bool weakest = frameCount >= kLargeBurst && frame == choice.dropCandidate;
    // The reference is exempt from both tests, as it can itself be the drop candidate when the
    // scores are equal. This also keeps the list from ending up empty.
    if (frame == choice.reference || !(blurred || weakest)) kept.push_back(frame);
  }
  const bool overLimit = state.lInputImgNumber >= 1 && std::ssize(kept) > state.lInputImgNumber;
  const int reference = overLimit ? KeepSharpest(state, choice.reference, kept) : choice.reference;

  state.lFeatureSlot.fill(0);
  state.lFrameUsed.fill(0);
  for (const int frame : kept) state.lFrameUsed[frame] = 1;
  const auto position = static_cast<int>(std::find(kept.begin(), kept.end(), reference) - kept.begin());
  return {std::move(kept), position};
}

}  // namespace zeph
