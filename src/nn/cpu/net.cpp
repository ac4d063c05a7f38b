#include "nn/cpu/net.h"

#include <cstring>

namespace zeph {

uint32_t qvGetImgIDByName(const char* name, std::span<const QvrtNameId> table) {
  for (const QvrtNameId& entry : table) {
    if (std::strncmp(name, entry.szName, sizeof entry.szName) == 0) return qvTagImageId(entry.uiImgID);
  }
  return kQvrtNoImageId;
}

bool qvIsReadAfter(const QvrtNet& net, const QvrtLayerUnit& unit, const QvrtImg& image) {
  for (const QvrtLayerUnit& later : net.layersAfter(unit)) {
    for (const QvrtImg& input : later.stInputs.span()) {
      if (qvImageId(input) == qvImageId(image)) return true;
    }
  }
  return false;
}

}  // namespace zeph
