#include "nn/cpu/pond.h"

#include <algorithm>
#include <array>

#include "base/numeric.h"
#include "nn/cpu/output_rules.h"
#include "nn/log.h"

namespace zeph {
namespace {

/// A buffer of the plan. Its id is its position in the list plus 1.
struct QvrtImgNode {
  bool inUse = false;
  int32_t capacity = 0;   ///< floats that images may take
  int32_t allocated = 0;  ///< floats to allocate, which is no fewer
};

/// A tag has room for no more ids than this list has nodes.
struct NodeList {
  std::array<QvrtImgNode, kQvrtMaxSlot> nodes;
  uint32_t count = 0;
};

int32_t FloatsNeeded(const QvrtImg& image) { return image.iImgPitch * image.iImgChnl; }

void SetNode(QvrtImg& image, uint32_t id) {
  image.uiImgTag = qvMakeTag(qvImageId(image), id, qvTagRole(image.uiImgTag));
}

QvrtStatus qvAddImgNode(NodeList& list, QvrtImg& image) {
  if (list.count == list.nodes.size()) return QVRT_FAIL(QVRT_ERR_MODEL, "Too Many Image In Pond , Pond Is Out!!!!\n");
  list.nodes[list.count++] = {true, FloatsNeeded(image), image.iImgChnl * image.iImgHgt * AlignUp(image.iImgWth, 4)};
  SetNode(image, list.count);
  return 0;
}

QvrtStatus qvGetImgFromImgNodeList(NodeList& list, QvrtImg& image) {
  const uint32_t searched = list.count > 1 ? list.count : 0;  // a lone node is not reused
  for (uint32_t i = 0; i < searched; ++i) {
    QvrtImgNode& node = list.nodes[i];
    if (node.inUse || node.capacity < FloatsNeeded(image)) continue;
    node.inUse = true;
    SetNode(image, i + 1);
    return 0;
  }
  return qvAddImgNode(list, image);
}

QvrtStatus qvThrowImgToImgList(NodeList& list, const QvrtImg& image) {
  const uint32_t id = qvTagSlot(image.uiImgTag);
  if (id >= 1 && id <= list.count) {
    list.nodes[id - 1].inUse = false;
    return 0;
  }
  if (list.count == 1) {
    QVRT_LOG("Throw Img Err: %d  %d \n", id, 1);
  } else {
    QVRT_LOG("Throw Img To Pond Err: %d \n", id);
  }
  return QVRT_FAIL(QVRT_ERR_RELEASE_NODE, "qvThrowImgToImgList Err: %x \n", QVRT_ERR_RELEASE_NODE);
}

/// The latest output with the id of `input` among the layers before `unit`, or null.
const QvrtImg* FindProducer(const QvrtNet& net, const QvrtLayerUnit& unit, const QvrtImg& input) {
  const QvrtImg* producer = nullptr;
  for (const QvrtLayerUnit& earlier : net.layers().first(unit.iLayerIdx)) {
    for (const QvrtImg& output : earlier.stOutputs.span()) {
      if (qvImageId(output) == qvImageId(input)) producer = &output;
    }
  }
  return producer;
}

/// Each input takes over the dims, the tag and the pitch of the image that it reads.
QvrtStatus ConnectInputs(const QvrtNet& net, const QvrtLayerUnit& unit) {
  for (QvrtImg& input : unit.stInputs.span()) {
    const QvrtImg* producer = FindProducer(net, unit, input);
    if (!producer || !qvSameShape(*producer, input)) {
      return QVRT_FAIL(QVRT_ERR_MODEL, "ERR: No layer before %d produces image %d in that shape!\n", unit.iLayerIdx,
                       qvImageId(input));
    }
    input = *producer;
  }
  return 0;
}

QvrtStatus PlaceOutputs(const QvrtLayerUnit& unit, int32_t framework, NodeList& list) {
  RETURN_IF_FAILED(qvCheckLayerOutput(unit, framework));
  for (QvrtImg& output : unit.stOutputs.span()) {
    output.iImgPitch = qvPlanePitch(output.iImgHgt, output.iImgWth);
    if (!unit.iOutOfPlace) {
      const QvrtImg& input = unit.input();
      output.uiImgTag = qvMakeTag(qvImageId(input), qvTagSlot(input.uiImgTag), qvTagRole(output.uiImgTag));
    } else if (const QvrtStatus status = qvGetImgFromImgNodeList(list, output)) {
      return QVRT_FAIL(status, "qvGetImgFromImgNodeList Err: %x \n", status);
    }
  }
  return 0;
}

QvrtStatus qvSetLayerOutFeatureMapInfo(const QvrtLayerUnit& unit, int32_t framework, NodeList& list) {
  const QvrtStatus status = PlaceOutputs(unit, framework, list);
  if (status == 0) return 0;
  if (unit.iLayerType != QVRT_LAYER_INPIMG && unit.iLayerType != QVRT_LAYER_RESIZE_BILINEAR) {
    QVRT_LOG("qvSet%sOutImg Err: %x \n", qvFindLayerKind(unit.iLayerType)->name, status);
  }
  return QVRT_FAIL(status, "qvSetLayerOutFeatureMapInfo Err: %x \n", status);
}

QvrtStatus ReleaseDeadInputs(const QvrtNet& net, const QvrtLayerUnit& unit, NodeList& list) {
  for (const QvrtImg& input : unit.stInputs.span()) {
    if (qvIsReadAfter(net, unit, input)) continue;
    if (qvIsNetOutput(input)) {
      QVRT_LOG("This Image Is The Output Image Of Net! %x \n", input.uiImgTag);
    } else if (unit.iOutOfPlace) {
      RETURN_IF_FAILED(qvThrowImgToImgList(list, input));
    }
  }
  return 0;
}

QvrtStatus RecordNetOutputs(QvrtNet& net, const QvrtLayerUnit& unit) {
  for (const QvrtImg& output : unit.stOutputs.span()) {
    const auto namesIt = [&](const QvrtNameId& entry) { return qvTagImageId(entry.uiImgID) == qvImageId(output); };
    if (!qvIsNetOutput(output) || std::none_of(net.pstOutNameTab.begin(), net.pstOutNameTab.end(), namesIt)) continue;
    if (net.outputImages().size() == net.pstNetOutImg.size()) {
      return QVRT_FAIL(QVRT_ERR_MODEL, "Too Many Net Output Image! \n");
    }
    net.pstNetOutImg[net.iInnerNetOutImgNum++] = output;
  }
  return 0;
}

QvrtStatus AllocatePond(const NodeList& list, Buffer<QvrtPondBuf>& pond) {
  if (list.count == 0) return QVRT_FAIL(0, "Img Pond Is %d \n", 0);
  if (pond.allocateZeroed(list.count) != POK) return QVRT_FAIL(QVRT_ERR_NO_MEMORY, "Img Pond %d %d \n", list.count, 0);
  for (uint32_t i = 0; i < list.count; ++i) {
    const auto bytes = static_cast<uint32_t>(list.nodes[i].allocated * sizeof(float));
    void* buffer = qvFastMalloc_Align16Byte(bytes);
    if (!buffer) return QVRT_FAIL(QVRT_ERR_NO_MEMORY, "qvFastMalloc_Align16Byte Err: %p \n", nullptr);
    // Some kernels work on plane padding, and the box layers fill only part of their output.
    PMemSet(buffer, 0, bytes);
    pond[i] = {i + 1, bytes, false, static_cast<float*>(buffer)};
  }
  return 0;
}

QvrtStatus LoggedUpdate(QvrtStatus status) {
  if (status != 0) QVRT_LOG("qvUpdateLatterLayeInpImgDim Err: %x \n", status);
  return status;
}

QvrtPondBuf* FindSmallestFree(std::span<QvrtPondBuf> pond, size_t bytes) {
  constexpr uint32_t kTooLargeBytes = 0x40000000;
  QvrtPondBuf* best = nullptr;
  for (QvrtPondBuf& entry : pond) {
    const uint32_t limit = best ? best->uiBytes : kTooLargeBytes;
    if (!entry.bInUse && entry.uiBytes >= bytes && entry.uiBytes < limit) best = &entry;
  }
  return best;
}

}  // namespace

QvrtStatus qvCreateFeaturMapPond(QvrtNet& net) {
  if (!net.layers().empty() && net.layers().front().iLayerType != QVRT_LAYER_INPIMG) return QVRT_ERR_FIRST_LAYER;
  NodeList list;
  for (const QvrtLayerUnit& unit : net.layers()) {
    RETURN_IF_FAILED(LoggedUpdate(ConnectInputs(net, unit)));
    RETURN_IF_FAILED(qvSetLayerOutFeatureMapInfo(unit, net.iFramework, list));
    RETURN_IF_FAILED(LoggedUpdate(ReleaseDeadInputs(net, unit, list)));
    RETURN_IF_FAILED(LoggedUpdate(RecordNetOutputs(net, unit)));
  }
  return LoggedUpdate(AllocatePond(list, net.pstPond));
}

QvrtPondBuf* qvFindPondBuf(std::span<QvrtPondBuf> pond, const QvrtImg& image) {
  for (QvrtPondBuf& entry : pond) {
    if (entry.uiNodeID == qvTagSlot(image.uiImgTag)) return &entry;
  }
  return nullptr;
}

QvrtStatus qvPickImgFromPond(std::span<QvrtPondBuf> pond, QvrtImg& image) {
  const size_t bytes = FloatsNeeded(image) * sizeof(float);
  QvrtPondBuf* entry = image.uiImgTag != 0 ? qvFindPondBuf(pond, image) : FindSmallestFree(pond, bytes);
  if (entry && entry->uiBytes >= bytes) {
    entry->bInUse = true;
    image.pfImgData = entry->pfBuffer;
    return 0;
  }
  if (image.uiImgTag != 0) return QVRT_FAIL(QVRT_ERR_POND, "Pick Img Buffer Err: %x \n", image.uiImgTag);
  return QVRT_FAIL(QVRT_ERR_POND, "Pick Img Buffer Err: %zu %zu  %p \n", pond.size(), pond.size(),
                   static_cast<void*>(image.pfImgData));
}

}  // namespace zeph
