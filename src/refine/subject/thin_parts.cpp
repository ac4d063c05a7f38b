/*
 * Finds the narrow stretches of one region of a mask by comparing it with an opened copy of
 * itself. The centre region must be selected first, because only pixels with the selection's value
 * are reported.
 */
#include "refine/subject/thin_parts.h"

#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"

namespace zeph {
namespace {

constexpr uint8_t kSelected = 128;

}  // namespace

Result DispRefine_SelectCentreRegion(View<uint8_t> mask) {
  return DispRefine_FillFrom(mask, {mask.width / 2, mask.height / 2}, kSelected);
}

Result DispRefine_FindThinParts(TaskPool* pool, ConstView<uint8_t> mask, const StructuringElement& element, int times,
                                Plane<uint8_t>& thin) {
  RETURN_IF_FAILED(DispRefine_Clone(mask, thin));
  RETURN_IF_FAILED(DispRefine_Open(pool, thin, element, times));
  // An unselected region keeps 255 and is never reported, even where the opening removes it.
  // `thin` is the opened copy on input and the result on output.
  const auto lost = [](uint8_t before, uint8_t opened) { return before == kSelected && opened == 0 ? 255 : 0; };
  Pointwise_Apply(nullptr, mask.size(), thin, lost, mask, thin.view());
  return POK;
}

}  // namespace zeph
