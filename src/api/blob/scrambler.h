// The portrait mask travels in the blob permuted and chained with a keyed byte stream, so that it cannot be edited in
// place. This is no secrecy: the seed travels with it.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace zeph {

inline constexpr uint32_t MASKKEY_CODE = 0x5A3C96E1;

/// Both work in place, and leave the mask as it was on PERR_NO_MEMORY.
Result ZEPH_ScrambleMask(std::span<uint8_t> mask, uint32_t seed);
Result ZEPH_UnscrambleMask(std::span<uint8_t> mask, uint32_t seed);

}  // namespace zeph
