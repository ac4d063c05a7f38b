#include "nn/opencl/layers/tiles.h"

#include <bit>
#include <charconv>

#include "base/numeric.h"

namespace zeph {
namespace {

/// The number after `prefix` in the definitions, or 1.
int32_t DefinedValue(const QvrtClProgram& program, std::string_view prefix) {
  const std::string_view text = program.definitions;
  int32_t value = 1;
  if (const size_t at = text.find(prefix); at != text.npos) {
    std::from_chars(text.data() + at + prefix.size(), text.data() + text.size(), value);
  }
  return value;
}

}  // namespace

QvrtClWorkSize qvCountTilesCL(const QvrtClProgram& program, const QvrtClTensor& extent) {
  const int32_t interleaved = DefinedValue(program, "-DROW_GAP=");  // tiles that take their rows in turns
  const int32_t across = DivideRoundingUp(extent.texels(), DefinedValue(program, "-DTEXELS="));
  const int32_t down = interleaved * DivideRoundingUp(extent.height, interleaved * DefinedValue(program, "-DROWS="));
  const int32_t deep = DivideRoundingUp(extent.channels, DefinedValue(program, "-DCHANNELS="));
  if (program.definitions.find("-DCHANNELS_FIRST") != std::string_view::npos) return {deep, across, down};
  return {across, down, deep};
}

int32_t qvReductionGroupCL(int64_t values, int32_t largest) {
  return static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(Clamp(values / 4, 1, largest))));
}

const QvrtClLauncher* qvFindKernelCL(std::span<const QvrtClWindowKernel> table, const QvrtClWindow& window) {
  for (const QvrtClWindowKernel& row : table) {
    if (row.window == window) return &row.launcher;
  }
  return nullptr;
}

std::optional<QvrtClAxis> qvDecodeAxisCL(int32_t code, int32_t dims) {
  constexpr int32_t QvrtClTensor::*kSides[] = {&QvrtClTensor::channels, &QvrtClTensor::height, &QvrtClTensor::width};
  const int32_t axis = code % 256;
  if (dims < 1 || dims > 3 || code / 256 != dims || axis >= dims) return std::nullopt;
  return QvrtClAxis{dims * (dims - 1) / 2 + axis, kSides[3 - dims + axis]};
}

}  // namespace zeph
