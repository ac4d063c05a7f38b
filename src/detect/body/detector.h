// One body net on the CPU back end, with its buffers, and the decoding of its heads into boxes.
#pragma once

#include <array>

#include "base/owners.h"
#include "data/body/models.h"
#include "nn/cpu/super_net.h"

namespace zeph {

inline constexpr int kMaxDecodedBodies = 91;

/// In shares of the input's side. There is only one class.
struct BodyDetBox {
  float x = 0;  ///< of the centre
  float y = 0;
  float width = 0;
  float height = 0;
  float score = 0;
};

struct BodyDetBoxes {
  std::array<BodyDetBox, kMaxDecodedBodies> items;
  int count = 0;

  std::span<BodyDetBox> span() { return std::span(items).first(count); }
};

struct BodyDetHead {
  BodyHeadInterface layout{};
  int inputSide = 0;
  int pitch = 0;         ///< in floats
  Buffer<float> output;  ///< kBodyHeadChannels planes of `layout.grid` rows
};

struct BodyDetector {
  MemMgr* hMemMgr = nullptr;
  float scoreThreshold = 0;
  float overlapThreshold = 0;
  Owned<PST_QVRTNET> net;
  NetInferInf inference;
  std::array<BodyDetHead, 2> heads;
  Buffer<uint8_t> pixels;
  PlaneImage input{};  ///< RGB24 over `pixels`
  BodyDetBoxes boxes;  ///< of the last run
};

/// PERR_NO_MEMORY, or PERR_GENERAL when the back end makes no net; the slot is then left alone.
Result BodyDet_CreateNet256(MemMgr* manager, Owned<BodyDetector>& slot, float scoreThreshold, float overlapThreshold);
Result BodyDet_CreateNet192(MemMgr* manager, Owned<BodyDetector>& slot, float scoreThreshold, float overlapThreshold);

inline void BodyDet_ReleaseNet(Owned<BodyDetector>& slot) { slot.reset(); }

/// Runs the net on `input` and refills `boxes`, which a failure leaves empty. Gives the back end's code.
Result BodyDet_Forward(BodyDetector& detector);

/// Appends the boxes that score above the threshold, slot by slot and row by row, as far as there is room.
void BodyDet_DecodeHead(const BodyDetHead& head, BodyDetBoxes& boxes, float scoreThreshold);

}  // namespace zeph
