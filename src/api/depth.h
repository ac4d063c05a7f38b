#pragma once

#include "api/session.h"

namespace zeph {

/// The depth of a checked pair, for the capture in stMetadata and stTuneParam. With a folder it dumps its inputs there.
Result VLM_ZEPH_CalcDisparityData_Inter(VozirevSession& session, const PlaneImage& main, const PlaneImage& aux,
                                        const char* dumpFolder = nullptr);

}  // namespace zeph
