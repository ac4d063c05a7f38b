// Reads the scan cascades that train.py writes.
#pragma once

#include <map>

#include "face_cascades/blobs.h"

namespace zeph::face {

/// By view. Lines that begin with '#' are notes. Throws if the file cannot be read or is not of that form.
std::map<int, std::vector<ScanStage>> ReadScanCascades(const std::string& path);

}  // namespace zeph::face
