/*
 * Fills the main, aux and scaled main rectification maps that a CalibrationState points to. Both
 * entry points go through BuildAllMaps, which solves the camera pair, then maps either directly or
 * through distortion tables, depending on the state's flags. The scaled main maps come last, as
 * they are built from the solution's summary. The diagonal entry point also uses that summary to
 * pick and store a right angle. A failure returns at once and leaves the maps already written as
 * they are.
 */
#include "calib/geometry/map_builders.h"

#include "calib/geometry/map_workers.h"

namespace zeph {
namespace {

constexpr int kMapWorkers = 4;
constexpr float kRightAngleToleranceDegrees = 22.5f;

struct MapTargets {
  CoordinateMaps main, aux, scaledMain;
  MapValidity mainValidity, auxValidity;
};

MapTargets TargetsOf(CalibrationState& state, const RectifySizes& sizes, RectifyMethod method) {
  MapTargets targets{{state.pRectMainMapX, state.pRectMainMapY},
                     {state.pRectAuxMapX, state.pRectAuxMapY},
                     {state.pRectMainScaledMapX, state.pRectMainScaledMapY}};
  if (method == RectifyMethod::kDiagonal) {
    // Only the diagonal method hands over the mask planes; otherwise both validities keep their
    // default value.
    targets.mainValidity = {state.pRectMainMask, sizes.main};
    targets.auxValidity = {state.pRectAuxMask, sizes.aux};
  }
  return targets;
}

/// The first `count` entries from the camera's own coefficients, the rest as stored.
DistortionProfile SpliceProfile(const CameraModel& camera, Size image, int count, DistortionProfile stored) {
  const DistortionProfile own = Rectify_BuildDistortionProfile(image, camera.intrinsics.fx, camera.distortion);
  // The cap keeps the copy within the profile. A negative count turns into a huge size_t, so it
  // takes the whole of the camera's own profile.
  std::copy_n(own.begin(), std::min<size_t>(count, own.size()), stored.begin());
  return stored;
}

GivenProfiles ProfilesOf(const CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record) {
  // With the flag off, the stored profiles supply only the rims. With it on, the spliced profiles
  // are already complete, so copy mode takes them over. Both pointers are dereferenced either way,
  // so the caller checks them first.
  if (!state.bUseFullDistortion) return {*state.pDistCoefMain, *state.pDistCoefAux, false};
  return {SpliceProfile(record.main, sizes.main, state.i32DistCoefNumMain, *state.pDistCoefMain),
          SpliceProfile(record.aux, sizes.aux, state.i32DistCoefNumAux, *state.pDistCoefAux), true};
}

Result Rectify_BuildScaledMainMaps(TaskPool* pool, const RectifySummary& summary, CoordinateMaps maps) {
  return Rectify_MapPlain(pool, summary.scaledMain, maps);
}

Result Rectify_BuildScaledMainMapsTable(TaskPool* pool, const RectifySummary& summary, Size workingSize,
                                        const GivenProfiles& given, CoordinateMaps maps) {
  FactorTable factors;
  RETURN_IF_FAILED(Rectify_BuildScaledMainTable(pool, summary.scaledMain, workingSize, maps.size(), given, factors));
  return Rectify_MapTable(pool, summary.scaledMain, factors, maps);
}

Result BuildAllMaps(CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record,
                    RectifyMethod method, RectifySummary& summary) {
  const Owned<TaskPool> workers = TaskPool_CreateOwned(kMapWorkers);
  TaskPool* pool = workers.get();  // without one, this thread does the work
  const MapTargets targets = TargetsOf(state, sizes, method);

  if (!state.bEnableDistortion) {
    // This path reads no stored profiles, so their pointers may be null here.
    const RectifySolution solution = Rectify_SolvePair(record, sizes, method);
    summary = solution.summary;
    RETURN_IF_FAILED(Rectify_MapDiagonal(pool, solution.main, targets.main, targets.mainValidity));
    RETURN_IF_FAILED(Rectify_MapDiagonal(pool, solution.aux, targets.aux, targets.auxValidity));
    return Rectify_BuildScaledMainMaps(pool, summary, targets.scaledMain);
  }

  if (!state.pDistCoefMain || !state.pDistCoefAux) return PERR_BAD_STATE;
  const GivenProfiles given = ProfilesOf(state, sizes, record);
  RectifyTables tables;
  RETURN_IF_FAILED(Rectify_SolvePairTables(pool, record, sizes, method, given, tables));
  const RectifySolution& solution = tables.solution;
  summary = solution.summary;
  RETURN_IF_FAILED(Rectify_MapDiagonalTable(pool, solution.main, tables.main, targets.main, targets.mainValidity));
  RETURN_IF_FAILED(Rectify_MapDiagonalTable(pool, solution.aux, tables.aux, targets.aux, targets.auxValidity));
  // The same given profiles serve the scaled main camera, whose image is taken to have the output
  // size.
  return Rectify_BuildScaledMainMapsTable(pool, summary, sizes.output, given, targets.scaledMain);
}

std::optional<int> RightAngleNear(float degrees) {
  for (const int rightAngle : {0, 90, 180, 270}) {
    // The remainder wraps the difference into -180 to 180, so 350 is 10 away from 0, and -80 is 10
    // away from 270. The four windows do not overlap, so their order does not matter. An angle
    // such as 30, or exactly 22.5, matches none.
    const float distance = std::abs(std::remainder(degrees - static_cast<float>(rightAngle), 360.f));
    if (distance < kRightAngleToleranceDegrees) return rightAngle;
  }
  return std::nullopt;
}

}  // namespace

Result Rectify_BuildMapsPadded(CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record) {
  RectifySummary summary;
  return BuildAllMaps(state, sizes, record, RectifyMethod::kTurnAux, summary);
}

Result Rectify_BuildMapsDiagonal(CalibrationState& state, const RectifySizes& sizes, const RectifyCalibRecord& record,
                                 int degree) {
  RectifySummary summary;
  RETURN_IF_FAILED(BuildAllMaps(state, sizes, record, RectifyMethod::kDiagonal, summary));
  // The roll found by the solver is taken off the requested angle before snapping: a degree of 450
  // wraps to 90, and a roll of 4 leaves 86, which gives 90.
  const std::optional<int> rightAngle = RightAngleNear(static_cast<float>(degree % 360) - summary.rollDegrees);
  if (!rightAngle) return PERR_BAD_STATE;
  // The angle is stored before the last check, so it is set even when the call then returns
  // PERR_BAD_STATE.
  state.i32DiagBaseDegree = *rightAngle;
  // The baseline must run along y for 90 and 270, and must not for 0 and 180.
  return summary.baselineAlongY == (*rightAngle % 180 != 0) ? POK : PERR_BAD_STATE;
}

}  // namespace zeph
