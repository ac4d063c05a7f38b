#include "nn/cpu/super_net.h"

#include <algorithm>

#include "nn/cpu/forward.h"
#include "nn/cpu/net_build.h"
#include "nn/cpu/pond.h"
#include "nn/log.h"

namespace zeph {
namespace {

bool IsImageCount(int32_t count) { return count >= 0 && count <= kQvrtMaxNetImages; }

QvrtStatus BuildNet(const SuperNetInf& info, QvrtNet& net) {
  if (!IsImageCount(info.iInpImgNum)) return QVRT_ERR_MODEL;
  const auto inputs = std::span(info.astMeanNorm).first(info.iInpImgNum);
  if (const QvrtStatus status = qvCreateModelProto(info.proto, inputs, net)) {
    return QVRT_FAIL(status, "qvCreateModelProto ERR %x \n", status);
  }
  if (const QvrtStatus status = qvCreateModelParam(info.param, net)) {
    return QVRT_FAIL(status, "qvCreateModelParam ERR %x \n", status);
  }
  if (const QvrtStatus status = qvCreateFeaturMapPond(net)) {
    return QVRT_FAIL(status, "qvCreateFeaturMapPond Err: %x \n", status);
  }
  return 0;
}

QvrtStatus RunNet(QvrtNet* net, const NetInferInf& info) {
  if (!net) return QVRT_ERR_GENERAL;
  if (!IsImageCount(info.iInpImgNum) || !IsImageCount(info.iOutImgNum)) return QVRT_ERR_OUTPUT;
  return qvNetForward(*net, std::span(info.astInpImg).first(info.iInpImgNum),
                      std::span(info.astOutImg).first(info.iOutImgNum));
}

}  // namespace

QvrtStatus qvCreateNet_array(const SuperNetInf& info, PST_QVRTNET& slot) {
  slot = nullptr;
  if (CatchAsResult([&] { slot = New<QvrtNet>(); }) != POK) {
    return QVRT_FAIL(QVRT_ERR_NO_MEMORY, "Malloc PST_QVRTNET ERR \n");
  }
  const QvrtStatus status = BuildNet(info, *slot);
  if (status != 0) qvReleaseNet(slot);
  return status;
}

void qvReleaseNet(PST_QVRTNET& slot) { Delete(std::exchange(slot, nullptr)); }

PST_QVRTNET* qvSuperNetCreate(int32_t netCount, const SuperNetInf* pstSuperNetInf) {
  if (!pstSuperNetInf) return QVRT_FAIL(nullptr, "NULL == pstSuperNetInf \n");
  auto* nets = netCount < 0 ? nullptr : static_cast<PST_QVRTNET*>(PMemAlloc(nullptr, netCount * sizeof(PST_QVRTNET)));
  if (!nets) return QVRT_FAIL(nullptr, "malloc PST_QVRTNETCL buffer error!\n");
  std::fill_n(nets, netCount, nullptr);

  for (int i = 0; i < netCount; ++i) {
    if (const QvrtStatus status = qvCreateNet_array(pstSuperNetInf[i], nets[i])) {
      QVRT_LOG("iNetIdx: %d Err: %x \n", i, status);
      qvSuperNetRelease(netCount, nets);
      return nullptr;
    }
  }
  return nets;
}

QvrtStatus qvSuperNetForward(const PST_QVRTNET* pstQvrtNetHandle, int32_t netCount, const NetInferInf* pstNetInferInf) {
  if (!pstNetInferInf) return QVRT_FAIL(QVRT_ERR_GENERAL, "NULL == pstNetInferInf in qvSuperNetForward.\n");
  if (!pstQvrtNetHandle) return QVRT_FAIL(QVRT_ERR_GENERAL, "NULL == pstQvrtNetHandle \n");
  QvrtStatus combined = 0;
  for (int i = 0; i < netCount; ++i) {
    combined |= RunNet(pstQvrtNetHandle[i], pstNetInferInf[i]);
    if (combined != 0) QVRT_LOG("iNetIdx: %d Err: %x \n", i, combined);
  }
  return combined;
}

void qvSuperNetRelease(int32_t netCount, PST_QVRTNET* pstQvrtNetHandle) {
  if (!pstQvrtNetHandle) {
    QVRT_LOG("NULL == pstQvrtNetHandle in qvSuperNetRelease.\n");
    return;
  }
  for (int i = 0; i < netCount; ++i) qvReleaseNet(pstQvrtNetHandle[i]);
  PMemFree(nullptr, pstQvrtNetHandle);
}

}  // namespace zeph
