/*
 * Computes the minimum or maximum over a symmetric window whose rows may differ in width. For each
 * output row it merges source rows in pairs, from the centre outward, and widens the result
 * sideways between merges. Intermediate results alternate between two scratch rows with neutral
 * margins. Each call allocates its own scratch, so calls for separate row ranges share no working
 * memory.
 */
#include "base/extremum.h"

#include "base/border.h"
#include "base/owners.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

template <Extremum kWhich>
uint8_t Pick(uint8_t a, uint8_t b) {
  if constexpr (kWhich == Extremum::kMin) return a < b ? a : b;
  return a > b ? a : b;
}

template <Extremum kWhich>
ZEPH_VECTORISED void PickOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* __restrict out,
                                 int width) {
  for (int x = 0; x < width; ++x) out[x] = Pick<kWhich>(a[x], Pick<kWhich>(b[x], c[x]));
}

// Reads `kReach` samples beyond both ends of `in`, so the input must be a scratch row with
// margins.
template <Extremum kWhich, int kReach>
ZEPH_VECTORISED void Spread(const uint8_t* __restrict in, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    uint8_t value = in[x];
    for (int distance = 1; distance <= kReach; ++distance) {
      value = Pick<kWhich>(value, Pick<kWhich>(in[x - distance], in[x + distance]));
    }
    out[x] = value;
  }
}

/// Works outward from the centre row. Where the element narrows, what has been gathered so far is spread sideways by
/// the difference, so that by the end every row has been spread by its own half-width.
template <Extremum kWhich>
Result FilterRows(const StructuringElement& element, ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows) {
  constexpr std::array kSpreadBy{Spread<kWhich, 0>, Spread<kWhich, 1>, Spread<kWhich, 2>, Spread<kWhich, 3>,
                                 Spread<kWhich, 4>};
  Plane<uint8_t> scratch;
  RETURN_IF_FAILED(scratch.allocate({src.width + 2 * kMaxElementRadius, 2}));
  View_Fill<uint8_t>(scratch, kWhich == Extremum::kMin ? 255 : 0);  // the margins never win
  uint8_t* const rowA = scratch.row(0) + kMaxElementRadius;
  uint8_t* const rowB = scratch.row(1) + kMaxElementRadius;

  for (int y = rows.begin; y < rows.end; ++y) {
    const uint8_t* gathered = src.row(y);
    for (int distance = 1; distance <= element.radius; ++distance) {
      // The first merge moves the source row, which has no margins, into scratch before anything
      // is spread.
      uint8_t* next = gathered == rowA ? rowB : rowA;
      PickOfThree<kWhich>(gathered, src.row(Border_Replicate(y - distance, src.height)),
                          src.row(Border_Replicate(y + distance, src.height)), next, src.width);
      gathered = next;

      const bool last = distance == element.radius;
      // Half-widths 3, 3, 2, 0 give reaches 1, 2 and 0: the centre and its neighbours spread by 3
      // in total, the rows at distance 2 by 2, and the outermost by 0.
      const int reach = element.halfWidths[distance] - (last ? 0 : element.halfWidths[distance + 1]);
      // The last step runs even with reach 0, because it is the one that writes `dst`.
      if (reach == 0 && !last) continue;
      next = last ? dst.row(y) : gathered == rowA ? rowB : rowA;
      kSpreadBy[reach](gathered, next, src.width);
      gathered = next;
    }
  }
  return POK;
}

}  // namespace

Result Extremum_FilterRows(Extremum which, const StructuringElement& element, ConstView<uint8_t> src, View<uint8_t> dst,
                           RowRange rows) {
  if (src.empty()) return POK;
  return which == Extremum::kMin ? FilterRows<Extremum::kMin>(element, src, dst, rows)
                                 : FilterRows<Extremum::kMax>(element, src, dst, rows);
}

}  // namespace zeph
