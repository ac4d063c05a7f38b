#include "nn/opencl/super_net.h"

#include <algorithm>

#include "nn/opencl/forward.h"
#include "nn/opencl/net_build.h"

namespace zeph {
namespace {

bool IsImageCount(int32_t count) { return count >= 0 && count <= kQvrtMaxNetImages; }

template <typename Body>
QvrtStatus CatchAsStatus(Body body) {
  QvrtStatus status = 0;
  return CatchAsResult([&] { status = body(); }) == POK ? status : QVRT_CL_ERR_NO_MEMORY;
}

QvrtStatus BuildNet(const SuperNetInfCL& info, QvrtClNet*& slot) {
  if (!IsImageCount(info.iInpImgNum)) return QVRT_CL_ERR_MODEL;
  Owned<QvrtClNet> net = MakeOwned<QvrtClNet>();
  RETURN_IF_FAILED(net->stCtx.stEnv.acquire());
  RETURN_IF_FAILED(qvSetupLayersCL(info.proto, *net));
  RETURN_IF_FAILED(qvCreateLayersCL(info.param, std::span(info.astMeanNorm).first(info.iInpImgNum), *net));
  RETURN_IF_FAILED(qvCreateFeatureMapsCL(*net));
  net->stCtx.ppKernelCache.resize(net->stCtx.iKernelCap);
  slot = net.release();
  return 0;
}

QvrtStatus RunNet(QvrtClNet* net, const NetInferInfCL& info) {
  if (!net) return QVRT_CL_ERR_GENERAL;
  if (!IsImageCount(info.iInpImgNum)) return QVRT_CL_ERR_INPUT_NAME;
  if (!IsImageCount(info.iOutImgNum)) return QVRT_CL_ERR_FORWARD;
  return qvNetForwardCL(*net, std::span(info.astInpImg).first(info.iInpImgNum),
                        std::span(info.astOutImg).first(info.iOutImgNum));
}

}  // namespace

QvrtStatus qvCreateNetCL_array(const SuperNetInfCL& info, QvrtClNet*& slot) {
  slot = nullptr;
  return CatchAsStatus([&] { return BuildNet(info, slot); });
}

void qvReleaseNetCL(QvrtClNet*& slot) { Delete(std::exchange(slot, nullptr)); }

QvrtClNet** qvSuperNetCLCreate(int32_t netCount, const SuperNetInfCL* records) {
  if (!records || netCount < 0) return nullptr;
  auto* nets = static_cast<QvrtClNet**>(PMemAlloc(nullptr, netCount * sizeof(QvrtClNet*)));
  if (!nets) return nullptr;
  std::fill_n(nets, netCount, nullptr);
  for (int i = 0; i < netCount; ++i) {
    if (qvCreateNetCL_array(records[i], nets[i]) == 0) continue;
    qvSuperNetCLRelease(netCount, nets);
    return nullptr;
  }
  return nets;
}

QvrtStatus qvSuperNetCLForward(QvrtClNet* const* nets, int32_t netCount, const NetInferInfCL* records) {
  if (!nets || !records) return QVRT_CL_ERR_GENERAL;
  for (int i = 0; i < netCount; ++i) RETURN_IF_FAILED(CatchAsStatus([&] { return RunNet(nets[i], records[i]); }));
  return 0;
}

void qvSuperNetCLRelease(int32_t netCount, QvrtClNet** nets) {
  if (!nets) return;
  for (int i = 0; i < netCount; ++i) qvReleaseNetCL(nets[i]);
  PMemFree(nullptr, nets);
}

}  // namespace zeph
