// Reading 2 x 2 blocks from a camera frame at any whole position. A position outside the frame is resolved by a border
// rule as it is read, so the frame is never copied or padded.
#pragma once

#include <array>

#include "base/result.h"
#include "base/view.h"
#include "zephlens.h"

namespace zeph {

enum class FrameBorder {
  kReflect,  ///< dcb|abcdefgh|gfe
  kClamp,    ///< aaa|abcdefgh|hhh
  kBlack,    ///< luma 0, chroma 128
};

struct FrameLuma {
  ConstView<uint8_t> pixels;
  FrameBorder border;
};

struct FrameChroma {
  ConstView<Pixel2> pairs;  ///< half the frame's width and height
  FrameBorder border;
  bool uFirst;  ///< NV12
};

/// The rule for the chroma of a reflected frame. Maps that stay within the luma plane still reach one pair beyond the
/// chroma plane; that neighbour is clamped.
constexpr FrameBorder Rectify_ChromaBorderForMargin(int lumaMargin) {
  return lumaMargin > 0 ? FrameBorder::kReflect : FrameBorder::kClamp;
}

/// A plane of a two-plane 4:2:0 frame, where a pitch of 0 means packed rows. PERR_INVALID_ARG for a plane that is
/// missing or empty, or whose pitch is shorter than its row.
Result Rectify_ViewLuma(const PlaneImage& frame, FrameBorder border, FrameLuma& luma);
Result Rectify_ViewChroma(const PlaneImage& frame, FrameBorder border, FrameChroma& chroma);

/// A run of positions in the luma plane, short enough to stay in the first-level cache between the passes over it.
struct SamplePositions {
  static constexpr int kCapacity = 256;

  int count;
  int32_t x[kCapacity];
  int32_t y[kCapacity];
};

/// Top left, top right, bottom left, bottom right.
using LumaBlock = std::array<uint8_t, 4>;

/// For each position, the block whose top left sample lies there.
void Rectify_GatherLumaBlocks(const FrameLuma& luma, const SamplePositions& positions, LumaBlock* blocks);

/// For each position, the rounded mean of its block.
void Rectify_SampleLumaMeans(const FrameLuma& luma, const SamplePositions& positions, uint8_t* means);

/// For each position, the rounded mean of the 2 x 2 pairs from (x >> 1, y >> 1) on: V first, whatever the frame's
/// order.
void Rectify_SampleChromaMeans(const FrameChroma& chroma, const SamplePositions& positions, Pixel2* means);

}  // namespace zeph
