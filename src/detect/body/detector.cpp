/*
 * Builds a body detector around one embedded net and turns the net's raw output into boxes.
 * Creation allocates the input pixels and the output of each head once, and the inference record
 * keeps raw pointers to them for later runs. A run expects the caller to have filled the input; it
 * empties the box list, runs the net and lets the heads append to that one list in turn.
 */
#include "detect/body/detector.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/numeric.h"
#include "detect/body/managed.h"
#include "nn/pixel_input.h"

namespace zeph {
namespace {

constexpr int kChannels = 3;
constexpr int kPitchMultiple = 4;
constexpr std::array<float, kChannels> kInputMean{};
constexpr std::array<float, kChannels> kInputScale{1 / 255.0f, 1 / 255.0f, 1 / 255.0f};

Owned<PST_QVRTNET> CreateNet(const QvrtEmbeddedModel& model) {
  SuperNetInf info{.iInpImgNum = 1, .proto = model.proto, .param = model.param};
  InpImgMeanNormInf& input = info.astMeanNorm[0];
  // Mean and scale are handed to the back end, so the input buffer itself holds plain bytes.
  input = {.iHasMean = 1, .iHasNorm = 1, .uiPixelFmt = QVRT_PIXEL_RGB, .mean = kInputMean, .norm = kInputScale};
  // `copy` writes no terminator; stopping one short leaves the last byte as the assignment above
  // set it.
  std::string_view(kBodyInputName).copy(input.szName, sizeof input.szName - 1);
  return {qvSuperNetCreate(1, &info), {[](PST_QVRTNET* nets) { qvSuperNetRelease(1, nets); }}};
}

NetImgInf DescribeSquare(QvrtNetDataType type, std::string_view name, int channels, int side, void* data) {
  // Rows are padded to a multiple of four elements: a side of 13 gets a pitch of 16.
  const int pitch = AlignUp(side, kPitchMultiple);
  NetImgInf image{type, {}, channels, side, side, pitch, pitch * side, data};
  name.copy(image.szName, sizeof image.szName - 1);
  return image;
}

Result AddHead(BodyDetector& detector, const BodyHeadInterface& layout, int inputSide) {
  // The output count doubles as the next free index, so outputs and heads keep the layout's order.
  // The detector has room for two.
  const int index = detector.inference.iOutImgNum++;
  BodyDetHead& head = detector.heads[index];
  // This pitch must equal the one DescribeSquare works out, because the decoder uses it to read
  // what the net wrote by the other.
  head = {layout, inputSide, AlignUp(layout.grid, kPitchMultiple)};
  RETURN_IF_FAILED(head.output.allocate(kBodyHeadChannels * layout.grid * head.pitch, detector.hMemMgr));
  detector.inference.astOutImg[index] =
      DescribeSquare(QVRT_NET_DATA_FLOAT, layout.name, kBodyHeadChannels, layout.grid, head.output.data());
  return POK;
}

Result AddInput(BodyDetector& detector, int side) {
  RETURN_IF_FAILED(detector.pixels.allocateZeroed(kChannels * side * side, detector.hMemMgr));
  detector.input = {PIXEL_RGB24, side, side, {detector.pixels.data()}, {kChannels * side}};
  detector.inference.iInpImgNum = 1;
  detector.inference.astInpImg[0] =
      DescribeSquare(QVRT_NET_DATA_U8, kBodyInputName, kChannels, side, detector.pixels.data());
  return POK;
}

Result CreateDetector(const QvrtEmbeddedModel& model, const BodyNetInterface& layout, MemMgr* manager,
                      Owned<BodyDetector>& slot, float scoreThreshold, float overlapThreshold) {
  Owned<BodyDetector> detector = BodyDet_MakeManaged<BodyDetector>(manager);
  if (!detector) return PERR_NO_MEMORY;
  detector->scoreThreshold = scoreThreshold;
  detector->overlapThreshold = overlapThreshold;
  detector->net = CreateNet(model);
  if (!detector->net) {
    std::printf("qvSuperNetCLCreate: %x \n", 0u);
    return PERR_GENERAL;
  }
  for (const BodyHeadInterface& head : layout.heads) RETURN_IF_FAILED(AddHead(*detector, head, layout.side));
  RETURN_IF_FAILED(AddInput(*detector, layout.side));
  // Handed over last, so that an earlier failure frees the half-built detector and leaves the slot
  // as it was.
  slot = std::move(detector);
  return POK;
}

double Logistic(double value) { return 1 / (1 + std::exp(-value)); }

}  // namespace

Result BodyDet_CreateNet256(MemMgr* manager, Owned<BodyDetector>& slot, float scoreThreshold, float overlapThreshold) {
  return CreateDetector(kBodyNet256, kBodyNet256Interface, manager, slot, scoreThreshold, overlapThreshold);
}

Result BodyDet_CreateNet192(MemMgr* manager, Owned<BodyDetector>& slot, float scoreThreshold, float overlapThreshold) {
  return CreateDetector(kBodyNet192, kBodyNet192Interface, manager, slot, scoreThreshold, overlapThreshold);
}

Result BodyDet_Forward(BodyDetector& detector) {
  // Cleared before the run, so a failure cannot leave the boxes of the previous image behind.
  detector.boxes.count = 0;
  if (const QvrtStatus status = qvSuperNetForward(detector.net.get(), 1, &detector.inference); status != 0) {
    std::printf("Error: qvSuperNetCLForward: %x \n", static_cast<unsigned>(status));
    return status;
  }
  // The heads share the room for 91 boxes, so the first can leave none for the second.
  for (const BodyDetHead& head : detector.heads) BodyDet_DecodeHead(head, detector.boxes, detector.scoreThreshold);
  return POK;
}

void BodyDet_DecodeHead(const BodyDetHead& head, BodyDetBoxes& boxes, float scoreThreshold) {
  // The inverse of Logistic turns the threshold into a raw value, which spares rejected cells the
  // exponentials: 0.5 becomes 0, and 0.4 about -0.405.
  const double limit = -std::log(1.0 / scoreThreshold - 1);
  const int grid = head.layout.grid;
  for (int slot = 0; slot < kBodyAnchorsPerHead; ++slot) {
    const BodyAnchor anchor = head.layout.anchors[slot];
    for (int y = 0; y < grid; ++y) {
      for (int x = 0; x < grid; ++x) {
        const auto value = [&](BodyChannel channel) -> double {
          // Planes go by slot and then by channel, each with `grid` rows of `pitch` floats.
          return head.output[((slot * kBodyChannelsPerSlot + channel) * grid + y) * head.pitch + x];
        };
        // Negated so that a NaN is rejected as well.
        if (!(value(kBodyObjectness) > limit)) continue;
        if (boxes.count == kMaxDecodedBodies) return;
        // The logistic keeps the centre inside its cell: in a grid of 8, column 3 with a raw 0
        // gives (3 + 0.5) / 8 = 0.4375. A raw width of 0 gives the anchor's own, so 64 in an input
        // of 256 becomes 0.25.
        boxes.items[boxes.count++] = {static_cast<float>((x + Logistic(value(kBodyX))) / grid),
                                      static_cast<float>((y + Logistic(value(kBodyY))) / grid),
                                      static_cast<float>(std::exp(value(kBodyWidth)) * anchor.width / head.inputSide),
                                      static_cast<float>(std::exp(value(kBodyHeight)) * anchor.height / head.inputSide),
                                      static_cast<float>(Logistic(value(kBodyObjectness)))};
      }
    }
  }
}

}  // namespace zeph
