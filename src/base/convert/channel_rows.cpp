/*
 * Copies bytes between interleaved groups and separate channel rows with plain loops that the
 * compiler can vectorise. The public functions only forward to local ones, whose
 * restrict-qualified pointers tell the compiler that a write cannot change a later read.
 * Overlapping rows would break that promise and give undefined results.
 */
#include "base/convert/channel_rows.h"

#include "base/vectorised.h"
#include "base/words.h"

namespace zeph {
namespace {

template <size_t Count>
ZEPH_VECTORISED void Split(const uint8_t* __restrict groups, ChannelOutputs<Count> channels, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    for (size_t c = 0; c < Count; ++c) channels[c][x] = groups[Count * x + c];
  }
}

template <size_t Count>
ZEPH_VECTORISED void Merge(ChannelInputs<Count> channels, uint8_t* __restrict groups, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    for (size_t c = 0; c < Count; ++c) groups[Count * x + c] = channels[c][x];
  }
}

// The low bits are dropped, not rounded: 255, 128 and 8 become 31, 32 and 1, which make the word
// 0xFC01.
ZEPH_VECTORISED void Merge565(ChannelInputs<3> channels, uint8_t* __restrict words, int count) {
  const auto [top, middle, bottom] = channels;
  for (ptrdiff_t x = 0; x < count; ++x) {
    Word_Store(words + 2 * x, static_cast<uint16_t>(top[x] >> 3 << 11 | middle[x] >> 2 << 5 | bottom[x] >> 3));
  }
}

// `count` is the number of bytes written; the last one read is src[2 * count - 2], so an
// odd-length input is enough.
ZEPH_VECTORISED void TakeEven(const uint8_t* __restrict src, uint8_t* __restrict dst, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) dst[x] = src[2 * x];
}

}  // namespace

template <size_t Count>
void Channels_Split(const uint8_t* groups, ChannelOutputs<Count> channels, int count) {
  Split(groups, channels, count);
}

template <size_t Count>
void Channels_Merge(ChannelInputs<Count> channels, uint8_t* groups, int count) {
  Merge(channels, groups, count);
}

// The template bodies are visible in this source file only, so a group size that is not listed
// here would not link elsewhere.
template void Channels_Split(const uint8_t*, ChannelOutputs<2>, int);
template void Channels_Split(const uint8_t*, ChannelOutputs<3>, int);
template void Channels_Split(const uint8_t*, ChannelOutputs<4>, int);
template void Channels_Merge(ChannelInputs<2>, uint8_t*, int);
template void Channels_Merge(ChannelInputs<3>, uint8_t*, int);
template void Channels_Merge(ChannelInputs<4>, uint8_t*, int);

void Channels_Merge565(ChannelInputs<3> channels, uint8_t* words, int count) { Merge565(channels, words, count); }

void Channels_TakeEven(const uint8_t* src, uint8_t* dst, int count) { TakeEven(src, dst, count); }

}  // namespace zeph
