// The thin parts of the near region in the middle of a window.
#pragma once

#include "base/extremum.h"
#include "base/task_pool.h"

namespace zeph {

/// The values of RefineMaps::subjectMarks.
enum SubjectMark : uint8_t { kSubjectMarkNone = 0, kSubjectMarkRed = 126, kSubjectMarkThin = 252 };

/// In a mask of 0 and 255, singles out the region at the centre for DispRefine_FindThinParts. PERR_NO_MEMORY.
Result DispRefine_SelectCentreRegion(View<uint8_t> mask);

/// Makes `thin` 255 where the selected region does not survive an opening by the repeated element, and 0 elsewhere.
/// PERR_NO_MEMORY.
Result DispRefine_FindThinParts(TaskPool* pool, ConstView<uint8_t> mask, const StructuringElement& element, int times,
                                Plane<uint8_t>& thin);

}  // namespace zeph
