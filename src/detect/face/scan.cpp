#include "detect/face/scan.h"

#include "base/numeric.h"
#include "detect/face/prepare.h"

namespace zeph {
namespace {

constexpr double kLevelRatio = 1.2;
constexpr int kMinUnpaddedSide = 25;
constexpr int kHalfWindow = kFaceWindow / 2;
constexpr int kAllStages = INT32_MAX;

// The stages of the quick first pass.
constexpr int kCoarseQuickStages = 2;
constexpr int kFineQuickStages = 3;

/// A window that gets this far is looked at again on the next level.
constexpr int kHintStage = 6;

using Windows = Vector<VFD_Window>;

bool IsNextTo(const VFD_Window& left, const VFD_Window& right) { return right.y == left.y && right.x == left.x + 1; }

/// Where the window's centre lies on the next level.
VFD_Window HintOf(const VFD_Window& window) {
  const auto enlarge = [](int position) { return static_cast<int16_t>(((position * 78643 + 32768) >> 16) + 2); };
  return {enlarge(window.x), enlarge(window.y), window.normaliser};
}

/// The first two or three levels are coarse: all their windows are tried. Of the finer ones, every other is a hint
/// level, which tries only the windows that did well on the level before.
class PyramidScan {
 public:
  PyramidScan(const VFD_Cascades& cascades, RowRange rotations, VFD_Level& level, VFD_FaceList& list)
      : cascades_(cascades), rotations_(rotations), level_(level), list_(list) {}

  void run() {
    const float largest = static_cast<float>(std::min(list_.grey.width, list_.grey.height) - 1) / kFaceWindow;
    int steps = 0;
    for (; scale_ < largest; ++steps) scale_ *= kLevelRatio;
    scale_ /= kLevelRatio;
    coarseLeft_ = 2 + steps % 2;

    for (double smallest = 0.99999994f; scale_ >= smallest; nextLevel()) {
      // Faces under 40 % of the widest are not worth the time.
      for (const VFD_Face& face : list_.faces)
        smallest = std::max<double>(smallest, static_cast<float>(face.width() * 0.4 * 0.05));
      buildLevel();
      for (int rotation = rotations_.begin; rotation < rotations_.end; ++rotation) searchLevel(rotation);
    }
    finish();
  }

 private:
  bool isLocked() const { return rotations_.size() == 1; }
  int toImage(int length) const { return (512 + fixedScale_ * length) >> 10; }

  void nextLevel() {
    scale_ *= 1 / kLevelRatio;
    if (--coarseLeft_ <= 0) isHintLevel_ = !isHintLevel_;
    bool hasHints = false;
    for (int rotation = rotations_.begin; rotation < rotations_.end; ++rotation) {
      for (const Windows& hints : hints_[rotation - 1]) hasHints |= !hints.empty();
    }
    if (isHintLevel_ && !hasHints) {
      scale_ *= 1 / kLevelRatio;
      isHintLevel_ = false;
    }
  }

  void buildLevel() {
    const auto width = static_cast<int>(list_.grey.width / scale_),
               height = static_cast<int>(list_.grey.height / scale_);
    fixedScale_ = static_cast<int>(scale_ * 1024);
    padding_ = std::min(width, height) < kMinUnpaddedSide ? kFaceLevelPadding : 0;
    const View<uint8_t> pixels = level_.resize({width + 2 * padding_, height + 2 * padding_});
    if (padding_ != 0) View_Fill(pixels, 128);
    VFD_PrepareLevel(list_.grey, scale_, pixels.crop({padding_, padding_, padding_ + width, padding_ + height}));
    level_.derive(!isHintLevel_);
  }

  /// Those whose centre has the colour of skin.
  void listWindows() {
    constexpr int kEdgeClearance = 5;
    const int step = fixedScale_ < 1844 ? 1536 : 1024;
    const int lastX = level_.size().width - kFaceWindow, lastY = level_.size().height - kFaceWindow;
    const View<uint8_t> skin = list_.skin;
    windows_.clear();
    for (int fixedY = 0; fixedY <= lastY * 1024; fixedY += step) {
      const int y = (fixedY + 512) >> 10;
      const uint8_t* row = skin.row(Clamp((y + kHalfWindow - padding_) * fixedScale_ >> 11, 0, skin.height - 1));
      for (int fixedX = 0; fixedX <= lastX * 1024; fixedX += step) {
        const int x = (fixedX + 512) >> 10;
        if (padding_ != 0 && (x > lastX - kEdgeClearance || y > lastY - kEdgeClearance)) continue;
        const int column = (kHalfWindow * fixedScale_ >> 11) + ((x - padding_) * fixedScale_ >> 11);
        if (row[Clamp(column, 0, skin.width - 1)])
          windows_.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
      }
    }
    level_.normalise(windows_);
  }

  bool liesInFace(const VFD_Window& window) const {
    const int x = window.x + kHalfWindow, y = window.y + kHalfWindow;
    return std::any_of(facesOnLevel_.begin(), facesOnLevel_.end(), [&](const Rect& face) {
      return x > face.left && x < face.right && y > face.top && y < face.bottom;
    });
  }

  void mapFacesToLevel() {
    const auto reduce = [factor = static_cast<int>(1024 / scale_)](int length) { return length * factor >> 10; };
    facesOnLevel_.clear();
    for (const VFD_Face& face : list_.faces) {
      if (face.dropped) continue;
      const int left = reduce(face.rect.left), top = reduce(face.rect.top);
      facesOnLevel_.push_back({left, top, left + reduce(face.width()), top + reduce(Rect_Height(face.rect) + 1)});
    }
  }

  /// The listed windows that pass the first stages. One that follows a failure is not tried.
  Windows quickPass(int view, int rotation, int stages, bool triesFlat) const {
    Windows kept;
    const VFD_Window* failed = nullptr;
    for (const VFD_Window& window : windows_) {
      if ((failed && IsNextTo(*failed, window)) || (window.normaliser == 0 && !triesFlat) || liesInFace(window))
        continue;
      const bool passed = level_.classify(cascades_.scan[view], window, rotation, {0, stages}).passed;
      failed = passed ? nullptr : &window;
      if (passed) kept.push_back(window);
    }
    return kept;
  }

  void addCandidate(const VFD_Window& window, int confidence, int code) {
    const int left = toImage(window.x - padding_), top = toImage(window.y - padding_), side = toImage(kFaceWindow);
    Rect rect{left, top, left + side, top + side};
    if (padding_ != 0) rect = Rect_Clip(rect, list_.grey.size());
    const int visible = std::min(Rect_Width(rect), Rect_Height(rect));
    if (visible >= kFaceWindow) candidates_.push_back({confidence, code, rect.left, rect.top, visible});
  }

  /// Runs the rest of the cascade. Each pass also tries the window to its right, or else the one below.
  void finishWindows(const Windows& windows, int view, int rotation, int firstStage, Windows* hints) {
    const auto attempt = [&](const VFD_Window& window, int from) {
      if (!level_.holds(window)) return VFD_Verdict{};
      const VFD_Verdict verdict = level_.classify(cascades_.scan[view], window, rotation, {from, kAllStages});
      if (verdict.passed) addCandidate(window, verdict.confidence, VFD_ViewCode(rotation, view));
      return verdict;
    };
    for (size_t index = 0; index < windows.size(); ++index) {
      const VFD_Window& window = windows[index];
      if (liesInFace(window)) continue;
      const VFD_Verdict verdict = attempt(window, firstStage);
      if (hints && (verdict.passed || verdict.stage >= kHintStage)) hints->push_back(HintOf(window));
      if (!verdict.passed) continue;
      VFD_Window right = window, below = window;
      ++right.x;
      ++below.y;
      const bool rightIsListed = index + 1 < windows.size() && IsNextTo(window, windows[index + 1]);
      if (rightIsListed || !attempt(right, 0).passed) attempt(below, 0);
    }
  }

  void scanCoarseLevel(int rotation, VFD_Seq& clusters) {
    listWindows();
    for (int view = 0; view < kFaceViews; ++view) {
      finishWindows(quickPass(view, rotation, kCoarseQuickStages, true), view, rotation, kCoarseQuickStages, nullptr);
      VFD_GroupCandidates(candidates_, rotation, clusters);
    }
    // This makes the first fine level a full one. Without it that level has no hints, and is passed over.
    if (coarseLeft_ == 1 && (rotation == lastRotation_ || !clusters.empty())) isHintLevel_ = !isHintLevel_;
  }

  void scanFineLevel(int rotation, VFD_Seq& clusters) {
    if (!isHintLevel_ && rotation == rotations_.begin) {
      hints_ = {};
      listWindows();
    }
    for (int view = 0; view < kFaceViews; ++view) {
      Windows& hints = hints_[rotation - 1][view];
      if (isHintLevel_) {
        finishWindows(hints, view, rotation, kFineQuickStages, nullptr);
      } else {
        finishWindows(quickPass(view, rotation, kFineQuickStages, false), view, rotation, kFineQuickStages, &hints);
      }
    }
    VFD_GroupCandidates(candidates_, rotation, clusters);
  }

  void searchLevel(int rotation) {
    mapFacesToLevel();
    VFD_Seq clusters;
    coarseLeft_ > 0 ? scanCoarseLevel(rotation, clusters) : scanFineLevel(rotation, clusters);
    VFD_UpdateFaceList(list_, rotation, std::move(clusters));
    VFD_VerifyNewFaces(list_, rotation, cascades_.verification);
    if (std::ranges::count(list_.faces, false, &VFD_Face::dropped) != 0) rotations_ = {rotation, rotation + 1};
  }

  /// Groups what the levels left of one rotation. Returns whether that gave a cluster.
  bool regroup(VFD_Seq& candidates, int rotation) {
    VFD_Seq clusters;
    VFD_GroupCandidates(candidates, rotation, clusters);
    const bool found = !clusters.empty();
    VFD_UpdateFaceList(list_, rotation, std::move(clusters));
    VFD_VerifyNewFaces(list_, rotation, cascades_.verification);
    return found;
  }

  /// Takes the candidates with a code below `end` out of the list.
  VFD_Seq takeCandidates(int end) {
    const auto isTaken = [&](const VFD_Candidate& candidate) { return candidate.code < end; };
    VFD_Seq taken;
    std::copy_if(candidates_.begin(), candidates_.end(), std::back_inserter(taken), isTaken);
    std::erase_if(candidates_, isTaken);
    return taken;
  }

  void finish() {
    constexpr int kLastRechecked = 3;
    int rotation = rotations_.begin;
    if (isLocked()) {
      takeCandidates(VFD_ViewCode(rotation, -1));
      candidates_ = takeCandidates(VFD_ViewCode(rotation + 1, 0));
      regroup(candidates_, rotation);
    } else {
      for (; rotation <= kLastRechecked; ++rotation) {
        VFD_Seq part = takeCandidates(rotation < kLastRechecked ? VFD_ViewCode(rotation + 1, -1) : INT32_MAX);
        if (!regroup(part, rotation)) continue;
        candidates_.insert(candidates_.end(), part.begin(), part.end());
        break;
      }
    }
    VFD_FinishFaceList(list_, rotation, std::move(candidates_));
  }

  const VFD_Cascades& cascades_;
  RowRange rotations_;  ///< those still searched
  const int lastRotation_ = rotations_.end - 1;
  VFD_Level& level_;
  VFD_FaceList& list_;

  double scale_ = 1;    ///< the working image's size over the level's
  int fixedScale_ = 0;  ///< the same, times 1024
  int padding_ = 0;
  int coarseLeft_ = 0;  ///< counting this level
  bool isHintLevel_ = false;

  Windows windows_;
  std::array<std::array<Windows, kFaceViews>, kFaceRotations> hints_;
  Vector<Rect> facesOnLevel_;
  VFD_Seq candidates_;  ///< windows that no other has joined yet
};

}  // namespace

void VFD_ScanPyramid(const VFD_Cascades& cascades, RowRange rotations, VFD_Level& level, VFD_FaceList& list) {
  PyramidScan(cascades, rotations, level, list).run();
}

}  // namespace zeph
