// Moving bytes between interleaved rows and one row per channel. Inputs and outputs never overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zeph {

template <size_t Count>
using ChannelInputs = std::array<const uint8_t*, Count>;
template <size_t Count>
using ChannelOutputs = std::array<uint8_t*, Count>;

/// `count` groups of 2, 3 or 4 bytes.
template <size_t Count>
void Channels_Split(const uint8_t* groups, ChannelOutputs<Count> channels, int count);
template <size_t Count>
void Channels_Merge(ChannelInputs<Count> channels, uint8_t* groups, int count);

/// Little-endian words of 5, 6 and 5 bits, the first channel in the top ones.
void Channels_Merge565(ChannelInputs<3> channels, uint8_t* words, int count);

/// dst[i] = src[2 * i].
void Channels_TakeEven(const uint8_t* src, uint8_t* dst, int count);

}  // namespace zeph
