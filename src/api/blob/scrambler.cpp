#include "api/blob/scrambler.h"

#include <numeric>

#include "base/owners.h"

namespace zeph {
namespace {

/// The xorshift sequence that starts with the seed. For n bytes, its first n words shuffle and the next n chain.
class KeyStream {
 public:
  explicit KeyStream(uint32_t seed) : state_(seed) {}

  uint32_t next() {
    const uint32_t word = state_;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return word;
  }

 private:
  uint32_t state_;
};

/// Where each of `count` bytes goes.
Result DrawPermutation(KeyStream& keys, size_t count, Buffer<uint32_t>& places) {
  RETURN_IF_FAILED(places.allocate(count));
  std::iota(places.begin(), places.end(), 0u);
  keys.next();  // the seed itself takes no part in the shuffle
  for (auto open = static_cast<uint32_t>(count); open > 1; --open)
    std::swap(places[open - 1], places[keys.next() % open]);
  return POK;
}

Result BufScramble(std::span<const uint8_t> plain, std::span<uint8_t> scrambled, uint32_t seed) {
  KeyStream keys(seed);
  Buffer<uint32_t> places;
  RETURN_IF_FAILED(DrawPermutation(keys, plain.size(), places));
  for (size_t i = 0; i < plain.size(); ++i) scrambled[places[i]] = plain[i];
  uint32_t previous = seed;
  for (uint8_t& byte : scrambled) previous = byte ^= previous ^ keys.next();
  return POK;
}

Result BufUnscramble(std::span<const uint8_t> scrambled, std::span<uint8_t> plain, uint32_t seed) {
  KeyStream keys(seed);
  Buffer<uint32_t> places;
  Buffer<uint8_t> shuffled;
  RETURN_IF_FAILED(DrawPermutation(keys, plain.size(), places));
  RETURN_IF_FAILED(shuffled.allocate(plain.size()));
  for (size_t i = 0; i < plain.size(); ++i)
    shuffled[i] = scrambled[i] ^ (i == 0 ? seed : scrambled[i - 1]) ^ keys.next();
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = shuffled[places[i]];
  return POK;
}

Result TransformInPlace(std::span<uint8_t> mask, uint32_t seed, decltype(BufScramble) transform) {
  if (mask.empty()) return POK;
  Buffer<uint8_t> transformed;
  RETURN_IF_FAILED(transformed.allocate(mask.size()));
  RETURN_IF_FAILED(transform(mask, transformed.span(), seed));
  std::ranges::copy(transformed, mask.begin());
  return POK;
}

}  // namespace

Result ZEPH_ScrambleMask(std::span<uint8_t> mask, uint32_t seed) { return TransformInPlace(mask, seed, BufScramble); }
Result ZEPH_UnscrambleMask(std::span<uint8_t> mask, uint32_t seed) {
  return TransformInPlace(mask, seed, BufUnscramble);
}

}  // namespace zeph
