// The body detectors' nets, for the CPU back end. The build generates their definitions; see docs/models.md.
// Both take planes R, G, B of 0..1.
#pragma once

#include <array>

#include "nn/model_format.h"

namespace zeph {

/// The channels of one anchor slot in a head's output.
enum BodyChannel { kBodyX, kBodyY, kBodyWidth, kBodyHeight, kBodyObjectness, kBodyClass, kBodyChannelsPerSlot };

inline constexpr int kBodyAnchorsPerHead = 3;
inline constexpr int kBodyHeadChannels = kBodyAnchorsPerHead * kBodyChannelsPerSlot;
inline constexpr const char* kBodyInputName = "data";

/// In input pixels.
struct BodyAnchor {
  int width;
  int height;
};

struct BodyHeadInterface {
  const char* name;
  int grid;  ///< cells along each side
  std::array<BodyAnchor, kBodyAnchorsPerHead> anchors;
};

struct BodyNetInterface {
  int side;                                ///< of the square input, in pixels
  std::array<BodyHeadInterface, 2> heads;  ///< the coarse one first
};

inline constexpr BodyNetInterface kBodyNet256Interface{256,
                                                       {{{"layer50-conv", 8, {{{175, 210}, {91, 189}, {91, 100}}}},
                                                         {"layer62-conv", 16, {{{49, 146}, {21, 46}, {44, 74}}}}}}};
extern const QvrtEmbeddedModel kBodyNet256;

inline constexpr BodyNetInterface kBodyNet192Interface{192,
                                                       {{{"layer50-conv", 6, {{{115, 128}, {81, 104}, {51, 102}}}},
                                                         {"layer62-conv", 12, {{{31, 92}, {52, 51}, {98, 47}}}}}}};
extern const QvrtEmbeddedModel kBodyNet192;

}  // namespace zeph
