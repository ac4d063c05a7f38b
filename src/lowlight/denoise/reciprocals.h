// Division by the total weight of a 3 x 3 window, as a multiplication.
#pragma once

#include <array>
#include <cstdint>

namespace zeph {

inline constexpr int kWeightReciprocalBits = 20;

/// 2^20 / total, rounded down, for up to nine weights of 256. A total of 0 counts as 1.
inline constexpr auto kWeightReciprocals = [] {
  std::array<uint32_t, 9 * 256 + 1> table{};
  for (uint32_t total = 0; total < table.size(); ++total)
    table[total] = (1u << kWeightReciprocalBits) / (total ? total : 1);
  return table;
}();

}  // namespace zeph
