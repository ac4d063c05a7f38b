#pragma once

#include "api/session.h"

namespace zeph {

/// Whether VLM_ZEPH_CalcDisparityData takes these arguments: a face record and a pair of one two-plane 4:2:0 layout.
bool ZEPH_IsDisparityRequest(const PlaneImage* main, const PlaneImage* aux, const FaceInfo* faces);

/// The depth of a checked pair, for the capture in stMetadata and stTuneParam. With a folder it dumps its inputs there.
Result VLM_ZEPH_CalcDisparityData_Inter(VozirevSession& session, const PlaneImage& main, const PlaneImage& aux,
                                        const char* dumpFolder = nullptr);

}  // namespace zeph
