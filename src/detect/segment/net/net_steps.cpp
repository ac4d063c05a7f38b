/*
 * Runs the network step that a model's kind calls for. One switch picks the inputs: raw bytes,
 * float planes, or the two-stage path, with masks and an auxiliary plane from the context as
 * extras. The kinds that take mask A read it as an input and, once the net has succeeded,
 * overwrite it with the new result, so successive calls on one context depend on each other. The
 * byte and float variants store different marks in it, and each reads back its own.
 */
#include "detect/segment/net/net_steps.h"

#include <initializer_list>

#include "detect/segment/net/two_stage.h"

namespace zeph {
namespace {

// Of the models of its kind, this one takes the auxiliary plane before mask B.
constexpr int32_t kAuxiliaryFirstModelId = 21;
constexpr uint8_t kByteFeedbackMark = 127;

// These are the kinds whose step reads mask B. The subject kind is absent because it can do
// without a region.
bool NeedsRegion(SegModelKind kind) {
  return kind == SEG_KIND_BYTES_B_AUX || kind == SEG_KIND_BYTES_A_B || kind == SEG_KIND_BYTES_B ||
         kind == SEG_KIND_FLOATS_A_B || kind == SEG_KIND_FOURTH_PLANE_B;
}

// Holds references and views only, so it must not outlive the call that builds it. Its const
// methods can still write the context's masks through them.
struct Step {
  SegNetCtx& net;
  ConstView<Pixel3> image;
  SegPlanes scores;

  Result run(SegNetPass& pass) const { return pass.output(net.outputNames[0], scores).run(net.net); }

  // Compares the first two score planes pixel by pixel, so the output needs at least two channels.
  template <typename Rule>
  void storeInMaskA(Rule rule) const {
    const View<float> first = scores[0], second = scores[1];
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) net.maskA.at(x, y) = rule(first.at(x, y), second.at(x, y));
    }
  }
};

// The extras take the input names from the second on, in list order. Swapping two extras would
// feed each under the other's name.
Result RunOnBytes(const Step& step, std::initializer_list<ConstView<uint8_t>> extras) {
  auto name = step.net.inputNames.begin();
  SegNetPass pass;
  pass.input(*name, step.image);
  for (const ConstView<uint8_t>& extra : extras) pass.input(*++name, extra);
  return step.run(pass);
}

Result RunOnBytesWithFeedback(const Step& step, std::initializer_list<ConstView<uint8_t>> extras) {
  RETURN_IF_FAILED(RunOnBytes(step, extras));
  step.storeInMaskA([](float first, float second) { return first - second <= 0 ? kByteFeedbackMark : 0; });
  return POK;
}

// An empty fourth plane means a three-plane input. Otherwise it is scaled by the same mean and
// norm as the colours.
Result RunOnFloats(const Step& step, ConstView<uint8_t> fourthPlane = {}) {
  const SegNetCtx& net = step.net;
  OwnedSegPlanes planes;
  RETURN_IF_FAILED(planes.allocate(step.image.size(), fourthPlane.empty() ? 3 : 4, net.memory));
  SegPlanes_FromColor(step.image, net.mean, net.norm, planes);
  if (!fourthPlane.empty()) SegPlanes_FromPlane(fourthPlane, net.mean, net.norm, planes[3]);
  return step.run(SegNetPass().input(net.inputNames[0], planes));
}

Result RunOnFloatsWithFeedback(const Step& step, SegModelKind kind) {
  SegNetCtx& net = step.net;
  const Size size = step.image.size();
  OwnedSegPlanes color, maskA, maskB, classScores;
  RETURN_IF_FAILED(color.allocate(size, 3, net.memory));
  RETURN_IF_FAILED(maskA.allocate(size, 1, net.memory));
  // Mask A already holds 0 or 1 from the previous call, so mean 0 and norm 1 pass it on unscaled.
  SegPlanes_FromPlane(net.maskA, 0, 1, maskA[0]);
  SegNetPass pass;
  // The colour plane is described here and filled below, which works because the pass keeps its
  // address.
  pass.input(net.inputNames[0], color).input(net.inputNames[1], maskA).output(net.outputNames[0], step.scores);

  // This kind uses its own fixed scaling and ignores the context's mean and norm.
  if (kind == SEG_KIND_FLOATS_A_B) {
    SegPlanes_FromColor(step.image, 127.5f, 127.5f, color);  // -1..1
    RETURN_IF_FAILED(maskB.allocate(size, 1, net.memory));
    SegPlanes_FromPlane(net.maskB, 0, 255, maskB[0]);
    pass.input(net.inputNames[2], maskB);
  } else {
    SegPlanes_FromColor(step.image, net.mean, net.norm, color);
  }
  if (kind == SEG_KIND_FLOATS_A_CLASSIFIED) {
    RETURN_IF_FAILED(classScores.allocate({1, 1}, 2, net.memory));
    pass.output(net.outputNames[1], classScores);
  }
  RETURN_IF_FAILED(pass.run(net.net));

  if (kind == SEG_KIND_FLOATS_A_CLASSIFIED) {
    net.auxiliaryOutputs = {classScores[0].at(0, 0), classScores[1].at(0, 0)};
    // The first score is the one that raises the flag: scores of 2 and 0 give about 0.88, which
    // must exceed the threshold.
    net.auxiliaryFlag = SegNet_Probability(net.auxiliaryOutputs[0], net.auxiliaryOutputs[1]) > net.threshold;
  }
  step.storeInMaskA([](float first, float second) { return first > second; });
  return POK;
}

}  // namespace

// The region check precedes all work, so a refused call leaves the context and the scores as they
// were.
Result SegNet_RunStep(SegNetCtx& net, SegModelKind kind, ConstView<Pixel3> image, const SegPlanes& scores) {
  if (NeedsRegion(kind) && net.regionCount < 1) return PERR_INVALID_ARG;
  const Step step{net, image, scores};
  switch (kind) {
    case SEG_KIND_BYTES:
      return RunOnBytes(step, {});
    case SEG_KIND_BYTES_B:
      return RunOnBytes(step, {net.maskB});
    case SEG_KIND_BYTES_B_AUX:
      if (net.modelId == kAuxiliaryFirstModelId) return RunOnBytes(step, {net.auxiliaryPlane, net.maskB});
      return RunOnBytes(step, {net.maskB, net.auxiliaryPlane});
    case SEG_KIND_BYTES_A:
      return RunOnBytesWithFeedback(step, {net.maskA});
    case SEG_KIND_BYTES_A_B:
      return RunOnBytesWithFeedback(step, {net.maskA, net.maskB});
    case SEG_KIND_BYTES_A_AUX:
      return RunOnBytesWithFeedback(step, {net.maskA, net.auxiliaryPlane});
    case SEG_KIND_FLOATS:
      return RunOnFloats(step);
    case SEG_KIND_FOURTH_PLANE_AUX:
      return RunOnFloats(step, net.auxiliaryPlane);
    case SEG_KIND_FOURTH_PLANE_B:
      return RunOnFloats(step, net.maskB);
    case SEG_KIND_FLOATS_A:
    case SEG_KIND_FLOATS_A_B:
    case SEG_KIND_FLOATS_A_CLASSIFIED:
      return RunOnFloatsWithFeedback(step, kind);
    case SEG_KIND_TWO_STAGE:
      // The two-stage kinds write opacity into the first plane only.
      return SegNet_RunTwoStage(net, image, scores[0]);
    case SEG_KIND_SUBJECT:
      return SegNet_RunSubject(net, image, scores[0]);
    default:
      return PERR_INVALID_ARG;
  }
}

}  // namespace zeph
