// What every harness shares: the run that the entry point calls, a reader that turns the input into a run's choices,
// and a library that neither logs nor keeps time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "base/plane_image.h"
#include "platform/clock.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zeph::fuzz {

/// Takes choices from the front of the input. Once the bytes run out, every choice is its lowest value.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(data, size) {}

  /// A number from `low` to `high`, both included, from as few bytes as the range needs.
  int32_t number(int32_t low, int32_t high) {
    const uint64_t range = static_cast<uint64_t>(int64_t{high} - low) + 1;
    uint64_t value = 0;
    for (uint64_t reach = 1; reach < range && !rest_.empty(); reach <<= 8) {
      value = value << 8 | rest_.front();
      rest_ = rest_.subspan(1);
    }
    return static_cast<int32_t>(low + static_cast<int64_t>(value % range));
  }

  bool flag() { return number(0, 1) != 0; }

  /// One of the values, which are int32_t unless said otherwise.
  template <typename T = int32_t>
  T pick(std::initializer_list<std::type_identity_t<T>> values) {
    return pick(std::span<const T>(values.begin(), values.size()));
  }

  template <typename T>
  T pick(std::span<const T> values) {
    return values[number(0, static_cast<int32_t>(values.size()) - 1)];
  }

  /// Up to `count` bytes.
  std::span<const uint8_t> bytes(size_t count) {
    const std::span<const uint8_t> taken = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }

  std::span<const uint8_t> rest() { return bytes(rest_.size()); }
  bool empty() const { return rest_.empty(); }

 private:
  std::span<const uint8_t> rest_;
};

/// An image that owns its pixels, each plane in a block of its own and of exactly the bytes that the descriptor
/// promises, so that the address sanitizer sees a read beyond them. `pitchChange` bytes are added to each plane's
/// row; a negative change gives pitches too short for the rows, which the library must refuse.
struct FuzzImage {
  FuzzImage(uint32_t format, int32_t width, int32_t height, int32_t pitchChange, uint32_t seed) {
    image = {format, width, height};
    FormatLayout layout = PixelFormat_GetLayout(format);
    if (layout.planeCount == 0) layout = {1, {PlaneLayout{2}}};  // room for raw samples of any kind
    for (int plane = 0; plane < layout.planeCount; ++plane) {
      const PlaneLayout& shape = layout.planes[plane];
      const int64_t pitch = std::max<int64_t>(0, shape.rowBytes(std::max(width, 0)) + pitchChange);
      const int64_t bytes = pitch * std::max(shape.rows(height), 0);
      std::vector<uint8_t>& pixels = planes.emplace_back(static_cast<size_t>(std::max<int64_t>(bytes, 1)));
      // Rough texture, so that the stages have edges and extremes to work on.
      uint32_t state = seed * 2654435761u + plane;
      for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
      image.pPlane[plane] = pixels.data();
      image.i32Pitch[plane] = static_cast<int32_t>(pitch);
    }
  }
  FuzzImage(const FuzzImage&) = delete;

  PlaneImage image{};
  std::vector<std::vector<uint8_t>> planes;
};

/// Silences the log, whose lines would cost more than the runs, and stops the clock, so that no time budget depends
/// on how loaded the machine is. Call it at the start of every run: it is cheap.
/// The run of one input: each harness defines it, and entry.cpp calls it with the library made quiet.
void FuzzOne(FuzzInput& input);

inline void QuietLibrary() {
  static const bool once = [] {
    Log_SetSink([](LogPriority, const char*, const char*) {});
    Clock_SetMonotonicSource([] { return int64_t{0}; });
    return true;
  }();
  (void)once;
}

}  // namespace zeph::fuzz
