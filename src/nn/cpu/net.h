// A built net. It owns a few blocks and nothing per layer.
#pragma once

#include "base/owners.h"
#include "nn/cpu/layer_table.h"
#include "nn/cpu/super_net.h"

namespace zeph {

struct QvrtNameId {
  uint32_t uiImgID = 0;  ///< the whole tag
  char szName[kQvrtCpuNameLength] = {};
};

/// A buffer that holds feature maps whose lifetimes do not overlap.
struct QvrtPondBuf {
  uint32_t uiNodeID = 0;  ///< what the slot of an image's tag refers to
  uint32_t uiBytes = 0;
  bool bInUse = false;
  float* pfBuffer = nullptr;
};

struct QvrtNet {
  ~QvrtNet() {
    for (const QvrtPondBuf& entry : pstPond) qvFastFree_Align16Byte(entry.pfBuffer);
  }

  std::span<QvrtLayerUnit> layers() const { return pstLayerUnitHead.span().first(iLayerBuilt); }
  std::span<QvrtLayerUnit> layersAfter(const QvrtLayerUnit& unit) const { return layers().subspan(unit.iLayerIdx + 1); }
  std::span<QvrtImg> outputImages() const { return pstNetOutImg.span().first(iInnerNetOutImgNum); }

  int32_t iLayerNum = 0;    ///< as the description says
  int32_t iLayerBuilt = 0;  ///< units filled so far
  int32_t iFwdCount = 0;    ///< completed passes; images are bound to the pond until there is one
  int32_t iInnerNetOutImgNum = 0;
  int32_t iFramework = 0;
  Buffer<QvrtNameId> pstInpNameTab;
  Buffer<QvrtNameId> pstOutNameTab;
  Buffer<QvrtImg> pstNetOutImg;  ///< room for each output name; planning fills iInnerNetOutImgNum of them
  Buffer<QvrtPondBuf> pstPond;
  Buffer<QvrtLayerUnit> pstLayerUnitHead;
  Buffer<QvrtImg> pvdLayerInpTensorBuffer;
  Buffer<QvrtImg> pvdLayerOutTensorBuffer;
  Buffer<float> pvdParamBuffer;
};

inline constexpr uint32_t kQvrtNoImageId = 0xFFFFFFFF;

/// The image id of the first entry with that name, or kQvrtNoImageId. At most kQvrtCpuNameLength characters count.
uint32_t qvGetImgIDByName(const char* name, std::span<const QvrtNameId> table);

inline uint32_t qvImageId(const QvrtImg& image) { return qvTagImageId(image.uiImgTag); }
inline bool qvIsNetOutput(const QvrtImg& image) { return qvTagRole(image.uiImgTag) == kQvrtRoleNetOutput; }

/// Whether a layer after `unit` has an input with the id of `image`.
bool qvIsReadAfter(const QvrtNet& net, const QvrtLayerUnit& unit, const QvrtImg& image);

}  // namespace zeph
