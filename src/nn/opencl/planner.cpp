// Deciding which tensors share an image, and creating the pool of those images.
#include <algorithm>

#include "base/numeric.h"
#include "nn/opencl/fusion.h"
#include "nn/opencl/net_build.h"
#include "nn/opencl/plan_rules.h"
#include "nn/opencl/transfer.h"

namespace zeph {
namespace {

/// The images of the pool while they are being planned. Node i has slot i + 1.
class NodeList {
 public:
  struct Node {
    QvrtClTensor shape;  ///< the largest sides that it has to hold; the dims of its first tensor
    bool inUse = false;
  };

  /// Finds, grows or adds a node for the tensor, and writes its slot into the tag.
  QvrtStatus qvGetImgFromImgNodeListCL(QvrtClTensor& tensor) {
    Node* node = findFitting(tensor);
    if (!node && tensor.dims != 1) node = findCheapestToGrow(tensor);
    if (!node && nodes_.size() == kQvrtMaxSlot) return QVRT_CL_ERR_MODEL;
    if (!node) node = &nodes_.emplace_back(Node{tensor});
    *node = {Grown(node->shape, tensor), true};
    const auto slot = static_cast<uint32_t>(node - nodes_.data()) + 1;
    tensor.tag = qvMakeTag(qvTagImageId(tensor.tag), slot, qvTagRole(tensor.tag));
    return 0;
  }

  void release(uint32_t tag) { nodes_[qvTagSlot(tag) - 1].inUse = false; }

  const Vector<Node>& nodes() const { return nodes_; }

 private:
  static QvrtClTensor Grown(const QvrtClTensor& shape, const QvrtClTensor& tensor) {
    return {shape.dims, 0, std::max(shape.channels, tensor.channels), std::max(shape.height, tensor.height),
            std::max(shape.width, tensor.width)};
  }

  Node* findFitting(const QvrtClTensor& tensor) {
    for (Node& node : nodes_) {
      if (!node.inUse && node.shape.dims == tensor.dims && qvHasSameSidesCL(Grown(node.shape, tensor), node.shape)) {
        return &node;
      }
    }
    return nullptr;
  }

  /// Null if growing any would cost more than a new node.
  Node* findCheapestToGrow(const QvrtClTensor& tensor) {
    Node* best = nullptr;
    int64_t bestGrowth = 1 << 30, bestExtra = 1 << 30;
    for (Node& node : nodes_) {
      if (node.inUse || node.shape.dims == 1) continue;
      const int64_t grown = Grown(node.shape, tensor).count();
      const int64_t growth = grown - node.shape.count(), extra = grown - tensor.count();
      if (bestGrowth > 0 ? growth >= bestGrowth : extra >= bestExtra) continue;
      best = &node;
      bestGrowth = growth;
      bestExtra = extra;
    }
    return bestGrowth > tensor.count() ? nullptr : best;
  }

  Vector<Node> nodes_;
};

bool IsNetOutput(const QvrtClTensor& tensor) { return qvTagRole(tensor.tag) == kQvrtRoleNetOutput; }

/// Whether one of `steps` reads the image id before another tensor is given that id.
bool IsRead(uint32_t id, std::span<const QvrtClStep> steps) {
  const auto hasId = [&](const QvrtClTensor& tensor) { return qvTagImageId(tensor.tag) == id; };
  for (const QvrtClStep& step : steps) {
    if (std::any_of(step.inputs().begin(), step.inputs().end(), hasId)) return true;
    if (std::any_of(step.outputs().begin(), step.outputs().end(), hasId)) return false;
  }
  return false;
}

class Planner {
 public:
  explicit Planner(QvrtClNet& net) : net_(net), producers_(kQvrtMaxImageId + 1) {}

  QvrtStatus planStep(QvrtClStep& step, std::span<const QvrtClStep> later) {
    for (QvrtClTensor& input : step.inputs()) RETURN_IF_FAILED(connect(input));
    if (!qvHasFittingShapesCL(step.units.front())) return QVRT_CL_ERR_MODEL;
    for (QvrtClTensor& output : step.outputs()) RETURN_IF_FAILED(nodes_.qvGetImgFromImgNodeListCL(output));
    RETURN_IF_FAILED(reserve(qvGetStepNeedsCL(step)));

    for (const QvrtClTensor& output : step.outputs()) RETURN_IF_FAILED(publish(output, later));
    for (const QvrtClTensor& input : step.inputs()) {
      const uint32_t id = qvTagImageId(input.tag);
      const bool replaced = producers_[id]->tag != input.tag;
      if (IsNetOutput(input) || (!replaced && IsRead(id, later))) continue;
      nodes_.release(input.tag);
      step.lastReads.push_back(&input);
    }
    return 0;
  }

  QvrtStatus createPool() const {
    QvrtClNetCtx& ctx = net_.stCtx;
    for (const NodeList::Node& node : nodes_.nodes()) {
      QvrtClImage& image = ctx.pstPoolImg.emplace_back();
      image.slot = static_cast<uint32_t>(ctx.pstPoolImg.size());
      if (qvCreateFeatureImageCL(*ctx.stEnv, node.shape, image) != 0) return QVRT_CL_ERR_IMAGE;
    }
    return 0;
  }

 private:
  /// Makes `input` the latest tensor with its id.
  QvrtStatus connect(QvrtClTensor& input) const {
    const QvrtClTensor* producer = producers_[qvTagImageId(input.tag)];
    if (!producer || !qvHasSameSidesCL(*producer, input)) return QVRT_CL_ERR_NO_PRODUCER;
    input = *producer;
    return 0;
  }

  /// Scratch lives only while its layer runs, but all of a layer's at once.
  QvrtStatus reserve(QvrtClStepNeeds needs) {
    net_.stCtx.iKernelCap = SaturateCast<int32_t>(int64_t{net_.stCtx.iKernelCap} + needs.launches);
    for (QvrtClScratchNeed& need : needs.scratch) {
      if (!qvIsTensorWithinLimitsCL(need.shape)) return QVRT_CL_ERR_MODEL;
      RETURN_IF_FAILED(nodes_.qvGetImgFromImgNodeListCL(need.shape));
      *need.tag = need.shape.tag;
    }
    for (const QvrtClScratchNeed& need : needs.scratch) nodes_.release(need.shape.tag);
    return 0;
  }

  /// Offers the output to later layers or, only if none of them wants it, to the caller.
  QvrtStatus publish(const QvrtClTensor& output, std::span<const QvrtClStep> later) {
    const uint32_t id = qvTagImageId(output.tag);
    producers_[id] = &output;
    const auto& names = net_.pstOutNameTab;
    const bool named =
        std::any_of(names.begin(), names.end(), [&](auto& entry) { return qvTagImageId(entry.id) == id; });
    if (!IsNetOutput(output) || !named || IsRead(id, later)) return 0;
    net_.pstOutTens.push_back(&output);
    return net_.pstOutTens.size() <= names.size() ? 0 : QVRT_CL_ERR_MODEL;
  }

  QvrtClNet& net_;
  NodeList nodes_;
  Vector<const QvrtClTensor*> producers_;  ///< by image id
};

}  // namespace

QvrtStatus qvCreateFeatureMapsCL(QvrtClNet& net) {
  for (std::span<QvrtClLayerUnit> rest = net.units; !rest.empty(); rest = rest.subspan(net.steps.back().units.size())) {
    net.steps.push_back({rest.first(qvCountFusedLayersCL(rest))});
  }
  Planner planner(net);
  for (size_t i = 0; i < net.steps.size(); ++i) {
    RETURN_IF_FAILED(planner.planStep(net.steps[i], std::span(net.steps).subspan(i + 1)));
  }
  return planner.createPool();
}

}  // namespace zeph
