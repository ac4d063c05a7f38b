// A three-way quicksort by descending response.
#include <algorithm>

#include "calib/online/corners.h"

namespace zeph {
namespace {

using Candidates = std::span<CornerCandidate>;

constexpr size_t kLongestInsertionSort = 7;
constexpr size_t kLongestMedianOfThree = 40;

// Equal responses keep their order, as only a strictly weaker neighbour is passed.
void InsertionSort(Candidates range) {
  for (size_t i = 1; i < range.size(); ++i) {
    for (size_t j = i; j > 0 && range[j - 1].response < range[j].response; --j) std::swap(range[j - 1], range[j]);
  }
}

// Returns the index of the median, not its value: responses 5, 9 and 7 give `third`. The choice
// among equals affects the final order of the sort.
size_t MedianOfThree(Candidates range, size_t first, size_t second, size_t third) {
  const int32_t a = range[first].response, b = range[second].response, c = range[third].response;
  if (a > b) return b > c ? second : a > c ? third : first;
  return c > b ? second : a > c ? first : third;
}

// Longer ranges use the median of three medians. For 80 elements those are taken at 0, 10, 20,
// then 30, 40, 50, then 59, 69, 79.
size_t ChoosePivot(Candidates range) {
  const size_t middle = range.size() / 2, last = range.size() - 1, step = range.size() / 8;
  if (range.size() <= kLongestMedianOfThree) return MedianOfThree(range, 0, middle, last);
  return MedianOfThree(range, MedianOfThree(range, 0, step, 2 * step),
                       MedianOfThree(range, middle - step, middle, middle + step),
                       MedianOfThree(range, last - 2 * step, last - step, last));
}

struct Partition {
  Candidates stronger;
  Candidates weaker;
  bool moved = false;
};

/// Splits around range[0]. Its equals gather at both ends during the scan and are then moved to the middle.
Partition PartitionAroundFirst(Candidates range) {
  // During the scan, [0, equalsEnd) and [equalsBegin, count) equal the pivot, [equalsEnd, left) is
  // stronger, [right, equalsBegin) is weaker, and [left, right) is still unseen.
  const int32_t pivot = range[0].response;
  const size_t count = range.size();
  size_t equalsEnd = 1, left = 1, right = count, equalsBegin = count;
  bool exchanged = false;
  while (true) {
    for (; left < right && range[left].response >= pivot; ++left) {
      if (range[left].response == pivot) std::swap(range[equalsEnd++], range[left]);
    }
    for (; left < right && range[right - 1].response <= pivot; --right) {
      if (range[right - 1].response == pivot) std::swap(range[--equalsBegin], range[right - 1]);
    }
    if (left == right) break;
    std::swap(range[left++], range[--right]);
    exchanged = true;
  }
  // Nothing had to change sides and the pivot has no equal, so the caller finishes the whole range
  // by insertion.
  if (!exchanged && equalsEnd == 1 && equalsBegin == count) return {};

  const size_t strongerCount = left - equalsEnd, weakerCount = equalsBegin - right;
  // Swapping the shorter of two neighbouring blocks is enough. With 2 equals before 5 stronger
  // elements, positions 0..1 trade with 5..6.
  const size_t front = std::min(equalsEnd, strongerCount), back = std::min(count - equalsBegin, weakerCount);
  std::ranges::swap_ranges(range.first(front), range.first(left).last(front));
  std::ranges::swap_ranges(range.subspan(right, back), range.last(back));
  return {range.first(strongerCount), range.last(weakerCount), true};
}

}  // namespace

void RectRefine_SortByResponse(Candidates candidates) {
  while (candidates.size() > kLongestInsertionSort) {
    // PartitionAroundFirst expects its pivot in front. The pivot and its equals are in neither
    // part, so each round leaves less to sort.
    std::swap(candidates[0], candidates[ChoosePivot(candidates)]);
    const Partition parts = PartitionAroundFirst(candidates);
    if (!parts.moved) break;
    // Recursing into the shorter part bounds the depth.
    const bool strongerIsShorter = parts.stronger.size() < parts.weaker.size();
    RectRefine_SortByResponse(strongerIsShorter ? parts.stronger : parts.weaker);
    candidates = strongerIsShorter ? parts.weaker : parts.stronger;
  }
  InsertionSort(candidates);
}

}  // namespace zeph
