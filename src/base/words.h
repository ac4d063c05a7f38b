// Neighbouring samples as one unaligned word, the first of them in the low bits. A loop that masks and shifts such
// words vectorises without shuffles.
#pragma once

#include <bit>
#include <cstring>

namespace zeph {

static_assert(std::endian::native == std::endian::little);

template <typename Word>
Word Word_Load(const void* address) {
  Word word;
  std::memcpy(&word, address, sizeof word);
  return word;
}

template <typename Word>
void Word_Store(void* address, Word word) {
  std::memcpy(address, &word, sizeof word);
}

}  // namespace zeph
