/*
 * Resamples a main and an aux frame through their coordinate maps into rectified planes, then
 * matches the brightness of the two luma planes. Both entry points check the outputs first, check
 * each frame's margin before sampling it, and leave brightness to the end, because it needs both
 * planes finished. The plain variant samples whole rows and reflects luma at the frame's border;
 * the diagonal one derives row spans from masks, samples only within them, and reads black beyond
 * the frame. Work is split into bands of output rows, and each band writes only its own rows.
 */
#include "calib/resample/rectify_resize.h"

#include "base/bands.h"
#include "base/plane_image.h"
#include "base/vectorised.h"
#include "calib/resample/frame_sampling.h"
#include "calib/resample/map_margin.h"
#include "engine/image/brightness.h"
#include "engine/image/valid_spans.h"

namespace zeph {
namespace {

// ---- Sampling. Without a list of spans whole rows are sampled; with one, the rest of each row is cleared. ----

template <int kStep>
ZEPH_VECTORISED void TruncateCoordinates(const float* __restrict map, int count, int32_t* __restrict positions) {
  for (int i = 0; i < count; ++i) positions[i] = SaturateCast<int32_t>(map[i * kStep]);
}

/// Calls sample(positions, x) for the columns of an output row, run by run. An output pixel covers `kStep` map entries
/// each way, and takes the first.
template <int kStep, typename Sample>
void ForEachRun(ConstCoordinateMaps maps, int y, RowRange columns, const Sample& sample) {
  SamplePositions positions;
  // The step uses the count set in the body, so the last run may be shorter: 600 columns are
  // sampled as 256, 256 and 88.
  for (int x = columns.begin; x < columns.end; x += positions.count) {
    positions.count = std::min(columns.end - x, SamplePositions::kCapacity);
    TruncateCoordinates<kStep>(&maps.x.at(x * kStep, y * kStep), positions.count, positions.x);
    TruncateCoordinates<kStep>(&maps.y.at(x * kStep, y * kStep), positions.count, positions.y);
    sample(positions, x);
  }
}

RowRange ColumnsOf(RowRangeList spans, int y, int width) {
  // An empty list stands for no restriction, whereas an empty span within a list leaves nothing to
  // sample in that row.
  if (spans.empty()) return {0, width};
  return spans[y].empty() ? RowRange{} : RowRange{spans[y].first, spans[y].end};
}

/// The pairs of a half-size chroma row that its two luma rows touch.
RowRange HalfColumnsOf(RowRangeList spans, int y, int width) {
  RowRange upper = ColumnsOf(spans, 2 * y, 2 * width), lower = ColumnsOf(spans, 2 * y + 1, 2 * width);
  // An empty row takes over the other row's range, so that its own begin does not drag the minimum
  // to the left.
  if (upper.empty()) upper = lower;
  if (lower.empty()) lower = upper;
  // Begin rounds down and end rounds up, so a half-covered pair counts. Rows spanning 3 to 8 and 5
  // to 11, ends excluded, give pairs 1 to 6, end excluded. The cap matters when the luma width is
  // odd: an end of 641 would otherwise become 321 for 320 pairs.
  return {std::min(upper.begin, lower.begin) / 2, std::min((std::max(upper.end, lower.end) + 1) / 2, width)};
}

template <typename T>
void ClearOutside(View<T> plane, int y, RowRange columns) {
  std::fill(plane.row(y), plane.row(y) + columns.begin, T{});
  std::fill(plane.row(y) + columns.end, plane.row(y) + plane.width, T{});
}

Result Rectify_ResampleGray(TaskPool* pool, const FrameLuma& luma, ConstCoordinateMaps maps, RowRangeList spans,
                            View<uint8_t> dst) {
  return RunBands(pool, dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const RowRange columns = ColumnsOf(spans, y, dst.width);
      ClearOutside(dst, y, columns);
      ForEachRun<1>(maps, y, columns,
                    [&](const SamplePositions& run, int x) { Rectify_SampleLumaMeans(luma, run, &dst.at(x, y)); });
    }
  });
}

Result Rectify_ResampleMain(TaskPool* pool, const FrameLuma& luma, const FrameChroma& chroma, ConstCoordinateMaps maps,
                            RowRangeList spans, View<uint8_t> dstY, View<Pixel2> dstUV) {
  return RunBands(pool, dstY.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const RowRange columns = ColumnsOf(spans, y, dstY.width);
      ClearOutside(dstY, y, columns);
      ClearOutside(dstUV, y, columns);
      // One run of positions serves both planes: they are luma positions, and the chroma sampler
      // halves them itself. Each output pixel gets its own pair here, so dstUV must have the size
      // of dstY.
      ForEachRun<1>(maps, y, columns, [&](const SamplePositions& run, int x) {
        Rectify_SampleLumaMeans(luma, run, &dstY.at(x, y));
        Rectify_SampleChromaMeans(chroma, run, &dstUV.at(x, y));
      });
    }
  });
}

Result Rectify_ResampleMain420(TaskPool* pool, const FrameLuma& luma, const FrameChroma& chroma,
                               ConstCoordinateMaps maps, RowRangeList spans, View<uint8_t> dstY, View<Pixel2> dstUV) {
  // Luma goes through the gray path in a pass of its own, since the chroma plane has half as many
  // rows and is banded by its own height.
  RETURN_IF_FAILED(Rectify_ResampleGray(pool, luma, maps, spans, dstY));
  return RunBands(pool, dstUV.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      const RowRange columns = HalfColumnsOf(spans, y, dstUV.width);
      ClearOutside(dstUV, y, columns);
      // A step of 2 makes output pair (x, y) use map entry (2x, 2y), the top left of the four luma
      // pixels that it covers.
      ForEachRun<2>(maps, y, columns, [&](const SamplePositions& run, int x) {
        Rectify_SampleChromaMeans(chroma, run, &dstUV.at(x, y));
      });
    }
  });
}

// ---- The stage. ----

struct MaskSpans {
  Buffer<PixelSpan> rows, columns;
};

/// The columns are measured after each row's span has been made solid.
Result FindSpans(TaskPool* pool, ConstView<uint8_t> mask, MaskSpans& spans) {
  Plane<uint8_t> solid;
  RETURN_IF_FAILED(solid.allocateZeroed(mask.size()));
  RETURN_IF_FAILED(spans.rows.allocate(mask.height));
  RETURN_IF_FAILED(spans.columns.allocate(mask.width));
  // Sampling fills a row from its span's first column to its end, gaps in the mask included.
  // Measuring columns on the solid plane makes their ends match the area that is really sampled.
  ImgPlane_RowRangesFill(pool, mask, spans.rows.data(), solid);
  ImgPlane_ColumnRanges(pool, solid, spans.columns.data());
  return POK;
}

// Only map entries at the ends of the spans count here, so values outside the mask cannot fail the
// frame. The spans are indexed by map row and column, so the mask must have the size of the maps.
Result CheckMarginInSpans(ConstCoordinateMaps maps, const MaskSpans& spans, Size frame) {
  return Rectify_CheckLumaMargin(Rectify_GetMapMarginInRanges(maps, frame, spans.rows.span(), spans.columns.span()),
                                 frame);
}

Result CheckChromaMarginInSpans(ConstCoordinateMaps maps, const MaskSpans& spans, Size frame) {
  const MapExtremes extremes =
      Rectify_FindMapExtremes(maps, {.inset = 1, .bothAxes = false}, spans.rows.span(), spans.columns.span());
  return Rectify_CheckChromaMargin(Rectify_GetChromaMargin(extremes, frame), frame);
}

Result CheckOutputs(const CalibrationState& state, const RectifiedPlanes& output, bool fullChroma) {
  if (!state.pCaliData || !state.bCaliDone) return PERR_INVALID_ARG;
  const auto fits = [](const auto& plane, Size size) { return !plane.empty() && plane.size() == size; };
  const Size grid = state.pRectMainMapX.size();
  const Size chromaGrid = fullChroma ? grid : Size{grid.width / 2, grid.height / 2};
  const bool allFit =
      fits(output.mainY, grid) && fits(output.mainUV, chromaGrid) && fits(output.auxY, state.pRectAuxMapX.size());
  return allFit ? POK : PERR_INVALID_ARG;
}

Result ResampleMainFrame(const EngineContext& engine, const PlaneImage& frame, FrameBorder lumaBorder,
                         FrameBorder chromaBorder, RowRangeList spans, const RectifiedPlanes& output, bool fullChroma) {
  FrameLuma luma;
  FrameChroma chroma;
  // Both views are checked before the first write, so a bad chroma plane leaves the luma output
  // untouched as well.
  RETURN_IF_FAILED(Rectify_ViewLuma(frame, lumaBorder, luma));
  RETURN_IF_FAILED(Rectify_ViewChroma(frame, chromaBorder, chroma));
  const auto resample = fullChroma ? Rectify_ResampleMain : Rectify_ResampleMain420;
  return resample(engine.pPoolBands.get(), luma, chroma, Rectify_MainMaps(engine), spans, output.mainY, output.mainUV);
}

Result ResampleAuxFrame(const EngineContext& engine, const PlaneImage& frame, FrameBorder border, RowRangeList spans,
                        View<uint8_t> auxY) {
  FrameLuma luma;
  RETURN_IF_FAILED(Rectify_ViewLuma(frame, border, luma));
  return Rectify_ResampleGray(engine.pPoolBands.get(), luma, Rectify_AuxMaps(engine), spans, auxY);
}

}  // namespace

Result Rectify_RunRSR(const EngineContext& engine, const PlaneImage& main, const PlaneImage& aux,
                      const RectifiedPlanes& output, bool fullChroma) {
  RETURN_IF_FAILED(CheckOutputs(engine, output, fullChroma));
  const Size mainSize = PlaneImage_Size(main), auxSize = PlaneImage_Size(aux);

  // The margin is used twice: as a check that the maps suit the frame, and to choose how chroma is
  // read beyond its border.
  const int mainMargin = Rectify_GetMapMargin(Rectify_MainMaps(engine), mainSize);
  RETURN_IF_FAILED(Rectify_CheckLumaMargin(mainMargin, mainSize));
  RETURN_IF_FAILED(ResampleMainFrame(engine, main, FrameBorder::kReflect, Rectify_ChromaBorderForMargin(mainMargin), {},
                                     output, fullChroma));

  // By now the main planes are written, so a failure from here on leaves them filled.
  RETURN_IF_FAILED(Rectify_CheckLumaMargin(Rectify_GetMapMargin(Rectify_AuxMaps(engine), auxSize), auxSize));
  RETURN_IF_FAILED(ResampleAuxFrame(engine, aux, FrameBorder::kReflect, {}, output.auxY));

  if (engine.bPadAux) {
    // The rectangle is where the main picture lies inside the padded aux plane. With pads 16 and 8
    // and a main plane of 640 x 480 it runs from (16, 8) to (656, 488).
    const Rect facingMain{engine.i32PadX, engine.i32PadY, engine.i32PadX + output.mainY.width,
                          engine.i32PadY + output.mainY.height};
    ImageMat_MatchBrightnessInRect(output.mainY, output.auxY, facingMain);
  } else {
    ImageMat_MatchBrightness(output.mainY, output.auxY);
  }
  return POK;
}

Result Rectify_RunRSRDiagonal(const EngineContext& engine, const PlaneImage& main, const PlaneImage& aux,
                              const RectifiedPlanes& output, bool fullChroma) {
  RETURN_IF_FAILED(CheckOutputs(engine, output, fullChroma));
  if (engine.pRectMainMask.empty() || engine.pRectAuxMask.empty()) return PERR_INVALID_ARG;
  MaskSpans mainSpans, auxSpans;
  RETURN_IF_FAILED(FindSpans(engine.pPoolBands.get(), engine.pRectMainMask, mainSpans));
  RETURN_IF_FAILED(FindSpans(engine.pPoolBands.get(), engine.pRectAuxMask, auxSpans));

  RETURN_IF_FAILED(CheckMarginInSpans(Rectify_MainMaps(engine), mainSpans, PlaneImage_Size(main)));
  // Chroma is tested against its own limit, in pairs. The aux frame needs no such test, as only
  // its luma is read.
  RETURN_IF_FAILED(CheckChromaMarginInSpans(Rectify_MainMaps(engine), mainSpans, PlaneImage_Size(main)));
  RETURN_IF_FAILED(ResampleMainFrame(engine, main, FrameBorder::kBlack, FrameBorder::kBlack, mainSpans.rows.span(),
                                     output, fullChroma));

  RETURN_IF_FAILED(CheckMarginInSpans(Rectify_AuxMaps(engine), auxSpans, PlaneImage_Size(aux)));
  RETURN_IF_FAILED(ResampleAuxFrame(engine, aux, FrameBorder::kBlack, auxSpans.rows.span(), output.auxY));

  ImageMat_MatchBrightnessRanges(output.mainY, output.auxY, mainSpans.rows.data(), auxSpans.rows.data());
  return POK;
}

}  // namespace zeph
