/*
 * Keeps the list of faces as candidates of a rotation arrive. VFD_UpdateFaceList adjusts known
 * faces to new clusters and adds the best of the rest; VFD_VerifyNewFaces checks the doubtful ones
 * on a resampled crop and marks failures; VFD_FinishFaceList removes those and fills free places
 * with strong leftovers. The order matters, since a dropped face keeps its place with an empty
 * rectangle until the last step. Along the way, candidates centred in faces are discarded and the
 * skin map is zeroed under confirmed faces.
 */
#include "detect/face/face_list.h"

#include <cstdlib>

#include "base/numeric.h"
#include "detect/face/classify.h"
#include "detect/face/prepare.h"

namespace zeph {
namespace {

/// A cluster of this many windows needs no verification.
constexpr int kSureNeighbours = 4;

/// Nor does a leftover window of this confidence.
constexpr int kSureConfidence = 101;

Rect InclusiveRect(const VFD_Candidate& square) {
  return {square.x, square.y, square.x + square.side - 1, square.y + square.side - 1};
}

bool Contains(const Rect& inclusive, Point point) {
  return point.x >= inclusive.left && point.x <= inclusive.right && point.y >= inclusive.top &&
         point.y <= inclusive.bottom;
}

/// Removes the candidates in a face, and in `reach` pixels more toward the body.
void Suppress(VFD_Seq& candidates, Rect face, int rotation, int reach) {
  // The parameter is a copy, so the listed rectangle keeps its size. The body lies opposite the
  // top: to the right of a face whose top points left.
  if (rotation == 1) face.bottom += reach;
  if (rotation == 2) face.right += reach;
  if (rotation == 3) face.left -= reach;
  if (rotation == 4) face.top -= reach;
  std::erase_if(candidates, [&](const VFD_Candidate& candidate) { return Contains(face, candidate.centre()); });
}

void ClearSkin(View<uint8_t> skin, const VFD_Candidate& square) {
  const Rect rect = square.rect();
  View_Fill(skin.crop(Rect_Clip({rect.left / 2, rect.top / 2, rect.right / 2, rect.bottom / 2}, skin.size())), 0);
}

/// The most confident cluster in the face, those of another size counting less; resized if it differs by much.
std::optional<VFD_Candidate> BestCorrection(const VFD_Face& face, const VFD_Seq& clusters, Size image) {
  const int width = face.width(), area = width * width;
  std::optional<VFD_Candidate> best;
  int bestWeight = 0;
  for (const VFD_Candidate& cluster : clusters) {
    if (!Contains(face.rect, cluster.centre())) continue;
    const float excess = static_cast<float>(cluster.side * cluster.side) / static_cast<float>(area) - 1;
    // A face 40 wide and a cluster of side 60 and confidence 80 give an excess of 1.25 and a
    // weight of 55. Smaller clusters lose at most a fifth, as their excess stays above -1.
    const int weight = SaturateCast<int>(static_cast<float>(cluster.confidence) * (1 - excess * excess / 5));
    if (weight <= bestWeight) continue;
    bestWeight = weight;
    best = cluster;
  }
  // Beyond twice or below half the area, the cluster lends its place but not its size: side 60
  // against width 40 is 3600 over 3200, so the width stays 40.
  if (best && (2 * area < best->side * best->side || area > 2 * best->side * best->side)) {
    const Point centre = best->centre();
    best->x = Clamp(centre.x - (width >> 1), 0, image.width - width);
    best->y = Clamp(centre.y - (width >> 1), 0, image.height - width);
    best->side = width;
  }
  return best;
}

/// As many of `choices` as the list has room for, in its order of selection.
VFD_Seq Select(const VFD_FaceList& list, VFD_Seq choices) {
  const auto merit = [&](const VFD_Candidate& choice) {
    if (list.order == VFD_SelectionOrder::kByConfidence) return choice.confidence;
    if (list.order == VFD_SelectionOrder::kBySize) return choice.side;
    return -std::abs(choice.centre().x - list.grey.width / 2) - std::abs(choice.centre().y - list.grey.height / 2);
  };
  std::stable_sort(choices.begin(), choices.end(), [&](const auto& a, const auto& b) { return merit(a) > merit(b); });
  // The subtraction is unsigned and would wrap in an overfull list; both callers return early when
  // the list is full.
  choices.resize(std::min(choices.size(), list.maxFaces - list.faces.size()));
  return choices;
}

/// The mean of the first two similar windows near the face's centre that pass the cascade.
std::optional<VFD_Candidate> VFD_VerifyCandidate(ConstView<uint8_t> grey, const VFD_Face& face, int rotation,
                                                 const VFD_CascadeA& cascade) {
  constexpr int kMiddle = kFaceCropSide / 2;
  constexpr float kFaceInCrop = 29;
  const Point centre{(face.rect.left + face.rect.right + 1) >> 1, (face.rect.top + face.rect.bottom + 1) >> 1};
  // Brings the face to 29 pixels in the crop, but does not magnify smaller ones. A width of 58
  // gives 2048, two image pixels to one of the crop.
  const int scale = static_cast<int>(std::max(static_cast<float>(face.width()) / kFaceInCrop, 1.0f) * 1024);
  const auto toImage = [&](int length) { return (length * scale + 512) >> 10; };
  std::array<uint8_t, kFaceCropSide * kFaceCropSide> pixels;
  VFD_CropResize(grey, centre, scale, PackedView(pixels.data(), kFaceCropSide, kFaceCropSide));
  VFD_Crop crop(PackedView(pixels.data(), kFaceCropSide, kFaceCropSide));

  VFD_Seq hits;
  // The windows are 29, 35, 24, 41 and 20 pixels wide. The expected size comes first, because the
  // search stops at the first two hits that agree.
  for (const double factor : {1.44, 1.728, 1.2, 2.0736, 1.0}) {
    crop.setWindow(cascade, rotation, factor);
    const int side = crop.windowSide(), centred = kMiddle - (side >> 1), step = factor > 1.5 ? 1536 : 1024;
    // Corners stay within about a quarter side of the centred place, and the window within the
    // crop: a side of 29 is centred at 11 and tried from 5 to 17.
    const int first = std::max(centred - (side >> 2) + 1, 0) * 1024;
    const int end = std::min(centred + (side >> 2), kFaceCropSide - side) * 1024;
    for (int y = first; y < end; y += step) {
      for (int x = first; x < end; x += step) {
        const Point corner{(x + 512) >> 10, (y + 512) >> 10};
        if (!crop.classify(corner).passed) continue;
        VFD_Candidate hit{.x = std::max(centre.x + toImage(corner.x - kMiddle), 0),
                          .y = std::max(centre.y + toImage(corner.y - kMiddle), 0)};
        hit.side = std::min({toImage(side), grey.width - hit.x, grey.height - hit.y});
        // Compared in image coordinates, so hits of different window sizes can agree. A lone hit
        // does not confirm a face.
        const auto match =
            std::find_if(hits.rbegin(), hits.rend(), [&](const auto& other) { return VFD_SimilarRects(hit, other); });
        if (match != hits.rend()) {
          return VFD_Candidate{.x = (hit.x + match->x + 1) >> 1,
                               .y = (hit.y + match->y + 1) >> 1,
                               .side = (hit.side + match->side + 1) >> 1};
        }
        hits.push_back(hit);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void VFD_UpdateFaceList(VFD_FaceList& list, int rotation, VFD_Seq clusters) {
  if (clusters.empty()) return;
  for (VFD_Face& face : list.faces) {
    int reach = face.verified ? face.width() / 20 : 0;
    if (const auto better = face.verified ? std::nullopt : BestCorrection(face, clusters, list.grey.size())) {
      face.rect = InclusiveRect(*better);
      reach = better->side / 3;
    }
    Suppress(clusters, face.rect, rotation, reach);
  }
  if (list.full()) return;

  VFD_Seq choices = VFD_ChooseRepresentatives(clusters, rotation, 5);
  // Turned faces need two windows or more; an upright one may rest on a single window until it is
  // verified.
  if (rotation != 1) std::erase_if(choices, [](const VFD_Candidate& choice) { return choice.neighbours < 2; });
  for (const VFD_Candidate& choice : Select(list, std::move(choices))) {
    const bool isSure = choice.neighbours >= kSureNeighbours;
    list.faces.push_back({InclusiveRect(choice), choice.code, isSure});
    if (isSure) ClearSkin(list.skin, choice);
  }
}

void VFD_VerifyNewFaces(VFD_FaceList& list, int rotation, std::span<const VFD_CascadeA, kFaceViews> cascades) {
  for (VFD_Face& face : list.faces) {
    if (std::exchange(face.verified, true)) continue;
    const int view = face.code - VFD_ViewCode(rotation, 0);
    // A frontal cluster's view of -1 falls outside the range and uses cascade 0: code 15 less 16
    // is -1.
    const auto square =
        VFD_VerifyCandidate(list.grey, face, rotation, cascades[view > 0 && view < kFaceViews ? view : 0]);
    face.dropped = !square;
    face.rect = {};
    if (!square) continue;
    ClearSkin(list.skin, *square);
    // An even extent survives the recentring in VFD_ConvertResult: 10 to 50 has centre 30 and half
    // 20, which gives 10 to 50 again.
    const int extent = square->side & ~1;
    face.rect = {square->x, square->y, std::min(square->x + extent, list.grey.width - 1),
                 std::min(square->y + extent, list.grey.height - 1)};
  }
}

void VFD_FinishFaceList(VFD_FaceList& list, int rotation, VFD_Seq leftovers) {
  for (size_t index = 0; index < list.faces.size();) {
    VFD_Face& face = list.faces[index];
    if (face.dropped) {
      // The last face fills the gap, and the index stays, so that the moved face is examined too.
      face = list.faces.back();
      list.faces.pop_back();
    } else {
      // Leftovers under a dropped face are not removed on its account, so they can still be chosen
      // below.
      Suppress(leftovers, face.rect, rotation, face.width() / 20);
      ++index;
    }
  }
  if (list.full()) return;

  VFD_Seq choices = VFD_ChooseRepresentatives(leftovers, rotation, 4);
  std::erase_if(choices, [](const VFD_Candidate& choice) { return choice.confidence < kSureConfidence; });
  for (const VFD_Candidate& choice : Select(list, std::move(choices)))
    list.faces.push_back({InclusiveRect(choice), choice.code});
}

}  // namespace zeph
