/*
 * Merges face candidates that lie close together and then picks the ones worth keeping. Both steps
 * split the list into classes with the same partition, under different relations. Grouping moves
 * averaged classes of one rotation to the results and leaves the rest in the candidate list, so it
 * can be called again for another rotation. Choosing takes one member per class and drops those
 * nested deep inside another choice.
 */
#include "detect/face/candidates.h"

#include <cstdlib>
#include <numeric>

#include "detect/face/models.h"

namespace zeph {
namespace {

/// The classes that `related` links, and their members, in the order of the list.
template <typename Related>
Vector<VFD_Seq> VFD_SeqPartition(const VFD_Seq& all, const Related& related) {
  // A union-find forest. Links are transitive: if 0 relates to 1 and 1 to 2, all three share a
  // class even when 0 and 2 do not relate.
  Vector<size_t> parent(all.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto firstOf = [&](size_t index) {
    while (parent[index] != index) index = parent[index] = parent[parent[index]];
    return index;
  };
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!related(all[i], all[j])) continue;
      const size_t a = firstOf(i), b = firstOf(j);
      // The smaller index becomes the root, so a class is found under its first member and the
      // classes keep the list's order.
      parent[std::max(a, b)] = std::min(a, b);
    }
  }
  Vector<VFD_Seq> classes(all.size());
  for (size_t index = 0; index < all.size(); ++index) classes[firstOf(index)].push_back(all[index]);
  std::erase_if(classes, [](const VFD_Seq& members) { return members.empty(); });
  return classes;
}

VFD_Candidate MeanOf(const VFD_Seq& members, int rotation) {
  const auto count = static_cast<int>(members.size());
  const auto mean = [&](int VFD_Candidate::*field) {
    int sum = 0;
    for (const VFD_Candidate& member : members) sum += member.*field;
    // Rounds to the nearest integer, halves up, for sums that are not negative: 10 and 11 give (42
    // + 2) / 4 = 11.
    return (2 * sum + count) / (2 * count);
  };
  // One member with the code of view 0 is enough to give the whole class the code of view -1;
  // otherwise the last member's code stands.
  const bool isFrontal = std::ranges::count(members, VFD_ViewCode(rotation, 0), &VFD_Candidate::code) != 0;
  return {.confidence = std::ranges::max(members, {}, &VFD_Candidate::confidence).confidence,
          .code = isFrontal ? VFD_ViewCode(rotation, -1) : members.back().code,
          .x = mean(&VFD_Candidate::x),
          .y = mean(&VFD_Candidate::y),
          .side = mean(&VFD_Candidate::side),
          .neighbours = count};
}

int Area(const Rect& rect) { return Rect_Width(rect) * Rect_Height(rect); }

bool IsNestedIn(const Rect& inner, const Rect& outer) {
  return Area(outer) > 4 * Area(inner) && inner.left > outer.left && inner.top > outer.top &&
         inner.right < outer.right && inner.bottom < outer.bottom;
}

}  // namespace

bool VFD_SimilarRects(const VFD_Candidate& a, const VFD_Candidate& b) {
  const auto [smaller, larger] = std::minmax(a.side, b.side);
  // With a larger side of 40, the centres may differ by up to 10 each way and the smaller side
  // must be at least 28, since 3 * 27 >> 1 is just 40.
  return std::abs(a.centre().x - b.centre().x) <= larger >> 2 && std::abs(a.centre().y - b.centre().y) <= larger >> 2 &&
         3 * smaller >> 1 > larger;
}

void VFD_GroupCandidates(VFD_Seq& candidates, int rotation, VFD_Seq& results) {
  const auto isForeign = [&](const VFD_Candidate& candidate) {
    return candidate.code < VFD_ViewCode(rotation, -1) || candidate.code >= VFD_ViewCode(rotation, kFaceViews);
  };
  VFD_Seq left;
  // Candidates of other rotations link a class, but do not count in it.
  for (VFD_Seq& members : VFD_SeqPartition(candidates, VFD_SimilarRects)) {
    std::erase_if(members, isForeign);
    // A single candidate is not confirmed by a neighbour, so it goes back to the list, even if
    // foreign ones had linked to it.
    if (members.size() == 1) left.push_back(members[0]);
    if (members.size() > 1) results.push_back(MeanOf(members, rotation));
  }
  // Foreign candidates were erased from the copies in the classes, so they are taken from the
  // untouched list, which is replaced only afterwards.
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(left), isForeign);
  candidates = std::move(left);
}

VFD_Seq VFD_ChooseRepresentatives(const VFD_Seq& candidates, int rotation, int coverDivisor) {
  constexpr int kSmallSide = 24;
  const auto overlap = [&](const VFD_Candidate& a, const VFD_Candidate& b) {
    const int smaller = std::min(Area(a.rect()), Area(b.rect())), larger = std::max(Area(a.rect()), Area(b.rect()));
    // A divisor of 4 asks that more than three quarters of the smaller area be shared, and 5 more
    // than 60 percent. With 3 or less nothing relates, as the intersection never exceeds the
    // smaller area.
    return larger < 5 * smaller && coverDivisor * Area(Rect_Intersect(a.rect(), b.rect())) > 3 * smaller;
  };
  VFD_Seq chosen;
  for (const VFD_Seq& members : VFD_SeqPartition(candidates, overlap)) {
    VFD_Candidate& best = chosen.emplace_back(members[0]);
    for (const VFD_Candidate& member : members) {
      // In rotation 1 a member with a side of at most 24 wins a tie in neighbours whatever its
      // confidence, so the last such member prevails.
      const bool winsTie = (rotation == 1 && member.side <= kSmallSide) || member.confidence > best.confidence;
      if (member.neighbours > best.neighbours || (member.neighbours == best.neighbours && winsTie)) best = member;
    }
  }
  VFD_Seq outermost;
  for (const VFD_Candidate& candidate : chosen) {
    const auto holdsIt = [&](const VFD_Candidate& other) { return IsNestedIn(candidate.rect(), other.rect()); };
    // The test may include the candidate itself, because nesting needs more than four times the
    // area.
    if (std::none_of(chosen.begin(), chosen.end(), holdsIt)) outermost.push_back(candidate);
  }
  return outermost;
}

}  // namespace zeph
