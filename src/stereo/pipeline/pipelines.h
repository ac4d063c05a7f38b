// One pipeline for each matching mode. Each gets a run whose arguments are checked and whose result planes exist.
#pragma once

#include "stereo/pipeline/run.h"

namespace zeph {

Result Stereo_RunBlockPipeline(StereoRun& run);
Result Stereo_RunCrossPipeline(StereoRun& run);
Result Stereo_RunDepthCameraPipeline(StereoRun& run);
Result Stereo_RunMultiScalePipeline(StereoRun& run);
Result Stereo_RunSemiGlobalPipeline(StereoRun& run);

}  // namespace zeph
