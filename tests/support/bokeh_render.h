// The bokeh renderer without the engine around it.
#pragma once

#include <opencv2/imgproc.hpp>

#include "bokeh/kernels/kernel_lists.h"
#include "bokeh/kernels/shapes.h"
#include "bokeh/levels/level_maps.h"
#include "bokeh/render/render_stages.h"
#include "bokeh/setup.h"
#include "bokeh/spots/highlights.h"
#include "bokeh/spots/mask_stages.h"
#include "support/images.h"

namespace zeph::test {

/// A context with the engine's default settings.
inline void InitRenderContext(VozirevContext& ctx, TaskPool* pool, int path) {
  Vozirev_InitContext(ctx, pool);
  ctx.i32VozirevMethod = path;
  ctx.i32MaxBlurLevel = 100;
  ctx.fBlurGamma = 1.2f;
  ctx.i32BlurGain = 13;
  ctx.i32BlurCap = 6;
  ctx.i32SpotB = 64;
  Vozirev_SetSpotThresholds(ctx, 10, 60, 3);
  Vozirev_SetSpotParams(ctx, 10, 24, 12, 2.0f, 3.0f, 0.45f);
}

/// For tests of single stages: a context over a random picture with a flat map, whose planes they fill themselves.
struct StageContext : VozirevContext {
  StageContext(Size size, TaskPool* workers, int path = kRenderPathScatter)
      : picture(PIXEL_NV21, 2 * size.width, 2 * size.height), result(PIXEL_NV21, 2 * size.width, 2 * size.height) {
    InitRenderContext(*this, workers, path);
    picture.fillRandom(1);
    EXPECT_EQ(Vozirev_SetImages(*this, picture, result), POK);
    EXPECT_EQ(Vozirev_AllocWorkImages(*this, TestPlane<uint8_t>(size.width / 2, size.height / 2), 0, 255, 0), POK);
    EXPECT_EQ(Vozirev_BuildReciprocalTable(*this), POK);
  }

  TestImage picture;
  TestImage result;
};

/// A textured subject in the middle, before a darker textured wall that recedes to the right and carries small lights.
struct LitScene {
  LitScene(Size size, Size mapSize) : picture(PIXEL_NV21, size.width, size.height), map(mapSize.width, mapSize.height) {
    FillRandom(picture.plane(0), 1, 30, 130);
    View_Fill(picture.plane(1).as<Pixel2>(), {100, 150});
    const cv::Mat luma = AsCvMat(picture.plane(0));
    for (int light = 1; light < 8; ++light) {
      cv::circle(luma, {size.width * 7 / 8, size.height * light / 8}, size.width / 150, 255, cv::FILLED);
    }
    for (int x = 0; x < map.width; ++x) AsCvMat(map.view()).col(x) = 150 + 80 * x / map.width;
    AsCvMat(map.view())({map.width / 3, map.height / 4, map.width / 3, map.height / 2}) = 30;
  }

  TestImage picture;
  TestPlane<uint8_t> map;
};

/// Every stage of a first refocus, focused on the middle of the map. The context holds its settings and nothing else.
inline Result RenderPicture(VozirevContext& ctx, const PlaneImage& src, ConstView<uint8_t> map, int diameter,
                            const PlaneImage& dst) {
  RETURN_IF_FAILED(Vozirev_SetImages(ctx, src, dst));
  RETURN_IF_FAILED(Vozirev_AllocWorkImages(ctx, map, 0, 255, ctx.i32ShineMode));
  RETURN_IF_FAILED(Vozirev_BuildReciprocalTable(ctx));
  RETURN_IF_FAILED(Vozirev_BuildLevelIndexMap(ctx, map, 0));
  RETURN_IF_FAILED(Vozirev_BuildSpotWeightMaps(ctx, ctx.i32ShineMode));
  RETURN_IF_FAILED(Vozirev_BuildShapeMasks(ctx, ctx.i32BokehShapeRotation, diameter));
  const int focus = ctx.levelIndexMap.at(map.width / 2, map.height / 2);
  if (ctx.i32VozirevMethod == kRenderPathTwoLayer) {
    RETURN_IF_FAILED(Vozirev_BuildDiscKernelsTP(ctx, diameter));
    RETURN_IF_FAILED(Vozirev_MaskStageTP(ctx, focus));
    RETURN_IF_FAILED(Vozirev_RenderDoFTP(ctx));
  } else {
    const bool shaped = !ctx.rendersSpots() && ctx.i32RenderVariant == kRenderVariantArtBokeh;
    RETURN_IF_FAILED(shaped ? Vozirev_BuildShapeKernels(ctx, diameter, ctx.i32BokehShapeRotation)
                            : Vozirev_BuildDiscKernels(ctx, diameter));
    RETURN_IF_FAILED(ctx.rendersSpots() ? Vozirev_MaskStageDS(ctx, focus) : Vozirev_MaskStage(ctx, focus));
    RETURN_IF_FAILED(ctx.rendersSpots() ? Vozirev_RenderDoFDS(ctx) : Vozirev_RenderDoF(ctx));
  }
  return Vozirev_WriteResult(ctx, dst);
}

}  // namespace zeph::test
