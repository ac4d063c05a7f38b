/*
 * Runs a net's layers in order and copies the results into the caller's buffers. Until one run has
 * succeeded, each run also binds memory: a layer's outputs get buffers from the pond before it
 * executes, and afterwards its dead inputs give theirs back and the output pointers are passed to
 * later readers. Later runs reuse those pointers, but the caller's input images are looked up
 * every time.
 */
#include "nn/cpu/forward.h"

#include <algorithm>

#include "nn/cpu/pond.h"
#include "nn/log.h"

namespace zeph {
namespace {

// The count rises only at the end of a successful run, so a net whose first run failed binds
// again.
bool IsBinding(const QvrtNet& net) { return net.iFwdCount <= 0; }

QvrtStatus BindOutputs(const QvrtNet& net, const QvrtLayerUnit& unit) {
  for (QvrtImg& output : unit.stOutputs.span()) {
    if (!unit.iOutOfPlace) {
      // A layer that works in place writes over its input and takes no buffer from the pond.
      output.pfImgData = unit.input().pfImgData;
    } else if (const QvrtStatus status = qvPickImgFromPond(net.pstPond.span(), output)) {
      return QVRT_FAIL(status, "qvPickImgFromPond Err: %x \n", status);
    }
  }
  return 0;
}

QvrtStatus BindCallerImage(const QvrtNet& net, std::span<const NetImgInf> inputs, uint32_t id, QvrtInpImgLayer& layer) {
  for (const NetImgInf& image : inputs) {
    if (qvGetImgIDByName(image.szName, net.pstInpNameTab.span()) != id) continue;
    layer.iDataType = static_cast<int32_t>(image.uiDataType);
    layer.iInpChnl = image.iImgChnl;
    layer.iInpWth = image.iImgWth;
    layer.iInpHgt = image.iImgHgt;
    // Only the pointer is stored, so the caller's data must stay valid until the input layer has
    // run.
    layer.pvdInpData = image.pvdImgData;
    return 0;
  }
  return QVRT_FAIL(QVRT_ERR_INPUT_NAME, "No Matching Input Image\n");
}

QvrtStatus PrepareLayer(const QvrtNet& net, QvrtLayerUnit& unit, std::span<const NetImgInf> inputs) {
  const QvrtLayerKind* kind = qvFindLayerKind(unit.iLayerType);
  if (!kind) return QVRT_FAIL(QVRT_ERR_UNSUPPORTED_LAYER, "Error: Unsupported Layer:%d \n", unit.iLayerType);

  QvrtStatus status = IsBinding(net) ? BindOutputs(net, unit) : 0;
  auto* inputLayer = std::get_if<QvrtInpImgLayer>(&unit.stLayerParam);
  if (status == 0 && inputLayer) status = BindCallerImage(net, inputs, qvImageId(unit.output()), *inputLayer);
  if (status != 0) QVRT_LOG("qvPreExe%sSet Err: %x \n", kind->name, status);
  return status;
}

void ReturnDeadInputs(const QvrtNet& net, const QvrtLayerUnit& unit) {
  for (const QvrtImg& input : unit.stInputs.span()) {
    if (qvIsReadAfter(net, unit, input)) continue;
    QvrtPondBuf* entry = qvFindPondBuf(net.pstPond.span(), input);
    if (qvIsNetOutput(input)) {
      QVRT_LOG("This is Net Output Image: %x \n", input.uiImgTag);
    } else if (unit.iOutOfPlace && entry) {
      // After an in-place layer the buffer holds its output, so it stays in use although the input
      // is dead.
      entry->bInUse = false;
    }
  }
}

/// Hands the data of the layer's outputs to the descriptors through which they are read.
void PublishOutputs(const QvrtNet& net, const QvrtLayerUnit& unit) {
  for (const QvrtImg& output : unit.stOutputs.span()) {
    for (const QvrtLayerUnit& later : net.layersAfter(unit)) {
      for (QvrtImg& input : later.stInputs.span()) {
        // The next in-place layer takes its output pointer from its input, so this must be done
        // before that layer is prepared.
        if (qvImageId(input) == qvImageId(output)) input.pfImgData = output.pfImgData;
      }
    }
    for (QvrtImg& netOutput : net.outputImages()) {
      if (netOutput.uiImgTag == output.uiImgTag) netOutput.pfImgData = output.pfImgData;
    }
  }
}

QvrtStatus CopyOutput(const QvrtImg& image, const NetImgInf& buffer) {
  const int channels = image.iImgChnl, height = image.iImgHgt, width = image.iImgWth;
  auto* const target = static_cast<float*>(buffer.pvdImgData);
  // Starting with 1.0 makes the whole product a double, so large sides cannot overflow an int.
  const double room = 1.0 * buffer.iImgChnl * buffer.iImgHgt * buffer.iImgWth;
  if (!target || channels * image.area() > room) {
    return QVRT_FAIL(QVRT_ERR_OUTPUT, "Error: The external memory size is too small to save output data.\n");
  }
  const ptrdiff_t plane = buffer.iImgPlane, pitch = buffer.iImgPitch;
  const bool fits = channels <= buffer.iImgChnl && height <= buffer.iImgHgt && width <= buffer.iImgWth;
  // A vector of 10 values has C = 1 and W = 10; a buffer with C = 10 and W = 1 takes it as one
  // value per plane. The reverse case, 10 planes of one value, goes into a single row.
  const bool isTransposed =
      channels == buffer.iImgWth && width == buffer.iImgChnl && height == 1 && buffer.iImgHgt == 1;

  if (fits && image.iImgDims == 1) {
    std::copy_n(image.pfImgData, width, target);
  } else if (fits) {
    for (int c = 0; c < channels; ++c) {
      // The buffer's plane and pitch count floats and may exceed the image's own, hence the copy
      // row by row.
      for (int y = 0; y < height; ++y) std::copy_n(image.row(c, y), width, target + c * plane + y * pitch);
    }
  } else if (isTransposed && image.iImgDims == 1 && channels == 1) {
    for (int x = 0; x < width; ++x) target[x * plane] = image.pfImgData[x];
  } else if (isTransposed && image.iImgDims == 3 && width == 1) {
    for (int c = 0; c < channels; ++c) target[c] = *image.plane(c);
  } else {
    return QVRT_FAIL(QVRT_ERR_OUTPUT, "Error: Not Supported Shape of Output.\n");
  }
  return 0;
}

QvrtStatus CopyNamedOutput(const QvrtNet& net, const NetImgInf& buffer) {
  const uint32_t id = qvGetImgIDByName(buffer.szName, net.pstOutNameTab.span());
  if (id == kQvrtNoImageId) return QVRT_FAIL(QVRT_ERR_OUTPUT, "Get Net Output ImgID Err!\n");
  for (const QvrtImg& image : net.outputImages()) {
    if (qvImageId(image) == id) return CopyOutput(image, buffer);
  }
  return QVRT_FAIL(QVRT_ERR_OUTPUT, "Cant Find Matching Output Image: %.*s \n", kQvrtCpuNameLength, buffer.szName);
}

}  // namespace

QvrtStatus qvGetTheNetOutImgData(QvrtNet& net, std::span<const NetImgInf> outputs) {
  // The counts are compared before anything is copied, so a mismatch leaves the caller's buffers
  // untouched.
  if (net.outputImages().size() != outputs.size() || net.pstOutNameTab.size() != outputs.size()) {
    return QVRT_FAIL(QVRT_ERR_OUTPUT, "iInnerNetOutImgNum != iOutImgNum: %d %zu \n", net.iInnerNetOutImgNum,
                     outputs.size());
  }
  for (const NetImgInf& buffer : outputs) RETURN_IF_FAILED(CopyNamedOutput(net, buffer));

  // Buffers are released only after the copies above. The descriptors keep their pointers, which
  // later runs use again.
  for (QvrtPondBuf& entry : net.pstPond) entry.bInUse = false;
  for (const QvrtImg& image : net.outputImages()) {
    if (IsBinding(net) && !qvFindPondBuf(net.pstPond.span(), image)) {
      QVRT_LOG("The Net Output Image's buffer do not in the pond!\n");
    }
  }
  // The count stops at the maximum; wrapping to a negative value would make the net bind again.
  if (net.iFwdCount < INT32_MAX) ++net.iFwdCount;
  return 0;
}

QvrtStatus qvNetForward(QvrtNet& net, std::span<const NetImgInf> inputs, std::span<const NetImgInf> outputs) {
  if (net.layers().empty()) return 0;
  if (net.layers().front().iLayerType != QVRT_LAYER_INPIMG) return QVRT_ERR_FIRST_LAYER;

  for (QvrtLayerUnit& unit : net.layers()) {
    const int kind = unit.iLayerType & 0xFF;
    if (const QvrtStatus status = PrepareLayer(net, unit, inputs)) {
      return QVRT_FAIL(status, "Before the Layer ERR: %d %d @@@ %d \n", unit.iLayerIdx, kind, status);
    }
    if (const QvrtStatus status = unit.pfnForward(unit)) {
      return QVRT_FAIL(status, "Layer ERR: %d %d ### %x \n", unit.iLayerIdx, kind, status);
    }
    if (IsBinding(net)) {
      // Inputs are given back after the layer has run and its outputs are bound, so a layer out of
      // place cannot be handed the buffer it is reading.
      ReturnDeadInputs(net, unit);
      PublishOutputs(net, unit);
    }
  }
  if (const QvrtStatus status = qvGetTheNetOutImgData(net, outputs)) {
    return QVRT_FAIL(status, "qvGetTheNetOutImgData Err: %x \n", status);
  }
  return 0;
}

}  // namespace zeph
