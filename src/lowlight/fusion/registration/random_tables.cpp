/*
 * Builds both tables during compilation from a freshly constructed generator, so they are ready
 * before any code runs.
 */
#include "lowlight/fusion/registration/random_tables.h"

#include <algorithm>
#include <initializer_list>

#include "base/random.h"

namespace zeph {
namespace {

template <size_t N>
constexpr std::array<int16_t, N> MakeTable(std::initializer_list<int16_t> head, std::initializer_list<int16_t> tail) {
  std::array<int16_t, N> table{};
  RandomSource random;
  for (int16_t& value : table) value = static_cast<int16_t>(random.nextBelow(32768));
  std::copy(head.begin(), head.end(), table.begin());
  // The tail is aligned to the table's end, so two values land at 4998 and 4999 of 5000. Head and
  // tail must fit within N.
  std::copy_backward(tail.begin(), tail.end(), table.end());
  return table;
}

}  // namespace

constinit const std::array<int16_t, 8000> kTopUpTable = MakeTable<8000>({3350, 26362, 26728, 31995, 25117}, {});

constinit const std::array<int16_t, 5000> kSampleTable =
    MakeTable<5000>({26847, 18644, 2441, 4759, 3864, 9990, 31129, 10937}, {31122, 15411});

}  // namespace zeph
