/*
 * Makes the images that the disparity stages work on: the main frame at the disparity size, and
 * either a shrunk second frame or a rectified set. Each image passes through a StagedImage, whose
 * prepare sizes the engine's image for the turned result and offers an `unturned` view to write
 * into; a rotate call then brings the pixels to `turned`. Without a calibration the two luma
 * images are matched in brightness between those two steps. The diagonal variant also turns the
 * canvas masks and records where the main one is covered.
 */
#include "engine/drivers/disparity/working_images.h"

#include "base/plane_image.h"
#include "base/rotate/rotate.h"
#include "engine/image/brightness.h"
#include "engine/image/color_convert.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/plane_ops.h"
#include "engine/image/resize.h"
#include "engine/image/valid_spans.h"

namespace zeph {
namespace {

/// One of the engine's images, and the place where it is made before it is turned: at degree 0 that is the image
/// itself.
template <typename T>
struct StagedImage {
  // The engine's image gets the turned size and the scratch plane the original one: 640x480 at 90
  // degrees makes an image of 480x640 and a scratch of 640x480. The views own nothing, so they
  // hold only while the image and this object keep their memory.
  Result prepare(const DisparityRun& run, ImageMat& image, Size size) {
    // The byte size of a pixel serves as its channel count, so T must consist of plain 8-bit
    // channels.
    const ImageMatType type = ImageMatType_Make(IMD_U8, sizeof(T));
    RETURN_IF_FAILED(ImageMat_CreateFromSize(image, Rotate_TurnedSize(size, run.degree), type));
    if (run.degree != 0) RETURN_IF_FAILED(scratch.allocate(size, run.engine.hWorkMemMgr));
    turned = image.view<T>();
    // At degree 0 both views name the same memory, and the later rotate call gets it as source and
    // destination alike.
    unturned = run.degree == 0 ? turned : scratch.view();
    return POK;
  }

  View<T> unturned;
  View<T> turned;
  Plane<T> scratch;
};

constexpr Size Times(Size size, int factor) { return {size.width * factor, size.height * factor}; }

// Equal sizes are copied and an exact factor of 4 in both directions takes the dedicated reducer,
// as from 2560x1920 to 640x480. Any other ratio goes to the general resizer, the one branch here
// that can fail.
Result ShrinkLuma(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (SameSize(src, dst)) {
    View_Copy(src, dst);
  } else if (src.size() == Times(dst.size(), 4)) {
    ImgPlane_Downscale4xU8(pool, src, dst);
  } else {
    return ImgPlane_ResizeU8(pool, nullptr, src, dst);
  }
  return POK;
}

// The target has the full disparity size although 4:2:0 chroma has half the frame's width and
// height. A 2560x1920 frame has 1280x960 chroma, so a 640x480 target needs factor 2 where luma
// needed 4.
Result ResizeChroma(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  if (src.size() == Times(dst.size(), 4)) {
    ImgPlane_Downscale4xUV(pool, src, dst);
  } else if (src.size() == Times(dst.size(), 2)) {
    ImgPlane_Downscale2xUV(pool, src, dst);
  } else {
    return ImgPlane_ResizeUV(pool, nullptr, src, dst);
  }
  return POK;
}

/// The main image at the disparity size, made before it is turned.
struct MainImages {
  // Leaves the finished pixels in the unturned views. The engine's images are complete only after
  // turn has run as well.
  Result prepare(DisparityRun& run) {
    RETURN_IF_FAILED(luma.prepare(run, run.engine.pMatGray, run.dispSize()));
    RETURN_IF_FAILED(chroma.prepare(run, run.engine.pMatUV, run.dispSize()));
    RETURN_IF_FAILED(color.prepare(run, run.engine.pMatBgr, run.dispSize()));
    return PrepareRSRImages(run.bands(), run.main, {luma.unturned, chroma.unturned, color.unturned});
  }

  Result turn(const DisparityRun& run) const {
    return RotateYUVAndColor(run.bands(), {luma.unturned, chroma.unturned, color.unturned},
                             {luma.turned, chroma.turned, color.turned}, run.degree);
  }

  StagedImage<uint8_t> luma;
  StagedImage<Pixel2> chroma;
  StagedImage<Pixel3> color;
};

Result MakeMainImages(DisparityRun& run) {
  MainImages main;
  RETURN_IF_FAILED(main.prepare(run));
  return main.turn(run);
}

/// The brightness statistics sample a grid from the top-left corner, so the two images are matched as the cameras
/// saw them: after a turn the grid would fall on other pixels.
Result MakePlainImages(DisparityRun& run) {
  MainImages main;
  StagedImage<uint8_t> aux;
  RETURN_IF_FAILED(main.prepare(run));
  RETURN_IF_FAILED(aux.prepare(run, run.engine.pMatAux, run.dispSize()));
  RETURN_IF_FAILED(ShrinkLuma(run.bands(), PlaneImage_Plane(run.aux, 0), aux.unturned));
  RETURN_IF_FAILED(ImageMat_MatchBrightness(main.luma.unturned, aux.unturned));
  RETURN_IF_FAILED(main.turn(run));
  return DispDriver_RotatePlane(run.bands(), aux.unturned, aux.turned, run.degree);
}

// `rectify` is a reference to a function of the same signature as Rectify_RunRSR, so the plain and
// the diagonal variant share this code.
Result MakeRectifiedImages(DisparityRun& run, decltype(Rectify_RunRSR)& rectify) {
  EngineContext& engine = run.engine;
  StagedImage<uint8_t> luma, aux;
  StagedImage<Pixel2> chroma;
  RETURN_IF_FAILED(luma.prepare(run, engine.pMatRectMainY, {engine.i32RectWidth, engine.i32RectHeight}));
  RETURN_IF_FAILED(chroma.prepare(run, engine.pMatRectMainUV, {engine.i32RectWidth, engine.i32RectHeight}));
  // The second image has a size of its own, the padded one, and need not match the main pair.
  RETURN_IF_FAILED(aux.prepare(run, engine.pMatRectAux, {engine.i32PadWidth, engine.i32PadHeight}));
  const RectifiedPlanes unturned{luma.unturned, chroma.unturned, aux.unturned};
  RETURN_IF_FAILED(rectify(engine, run.main, run.aux, unturned, /*fullChroma=*/true));
  return RotateYUVAndGray(run.bands(), unturned, {luma.turned, chroma.turned, aux.turned}, run.degree);
}

Result TurnMask(const DisparityRun& run, ConstView<uint8_t> mask, Plane<uint8_t>& turned) {
  // The result is a plane of its own even at degree 0, so the caller's masks do not depend on the
  // engine's.
  RETURN_IF_FAILED(turned.allocate(Rotate_TurnedSize(mask.size(), run.degree)));
  return DispDriver_RotatePlane(run.bands(), mask, turned, run.degree);
}

Result FindCanvasSpans(DisparityRun& run, ConstView<uint8_t> mask) {
  Plane<uint8_t> filled;
  RETURN_IF_FAILED(filled.allocateZeroed(mask.size()));
  // One entry for each row here and one for each column below: a 640x480 mask gives 480 and 640.
  RETURN_IF_FAILED(run.engine.pDiagMap2.allocate(mask.height));
  RETURN_IF_FAILED(run.engine.pDiagMap3.allocate(mask.width));
  // The row pass writes `filled`, and the column pass measures that plane instead of the raw mask,
  // so the two cannot change places.
  ImgPlane_RowRangesFill(run.bands(), mask, run.engine.pDiagMap2.data(), filled);
  ImgPlane_ColumnRanges(run.bands(), filled, run.engine.pDiagMap3.data());
  return POK;
}

}  // namespace

Result PrepareRSRImages(TaskPool* pool, const PlaneImage& main, const WorkingPlanes& output) {
  // An empty colour plane is allowed and merely skips the conversion at the end.
  if (!pool || output.luma.empty() || output.chroma.empty()) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(ShrinkLuma(pool, PlaneImage_Plane(main, 0), output.luma));
  RETURN_IF_FAILED(ResizeChroma(pool, PlaneImage_Plane(main, 1).as<Pixel2>(), output.chroma));
  // NV12 stores U before V and NV21 the reverse. Swapping gives both the V-first order that the
  // colour conversion below expects, and doing it after the resize touches fewer pairs when the
  // frame was shrunk.
  if (main.u32Format == PIXEL_NV12) ImageMat_SwapBytePairs(pool, output.chroma);
  if (!output.color.empty()) ImgPlane_YVUFullToBGR24(pool, output.luma, output.chroma, output.color);
  return POK;
}

Result DispDriver_MakeWorkingImages(DisparityRun& run) {
  if (!run.engine.pCaliData) return MakePlainImages(run);
  RETURN_IF_FAILED(MakeMainImages(run));
  return MakeRectifiedImages(run, Rectify_RunRSR);
}

Result DispDriver_MakeDiagonalImages(DisparityRun& run, CanvasMasks& masks) {
  RETURN_IF_FAILED(MakeMainImages(run));
  RETURN_IF_FAILED(MakeRectifiedImages(run, Rectify_RunRSRDiagonal));
  RETURN_IF_FAILED(TurnMask(run, run.engine.pRectMainMask, masks.main));
  RETURN_IF_FAILED(TurnMask(run, run.engine.pRectAuxMask, masks.aux));
  // The spans are taken from the turned mask, so their rows and columns are those of the turned
  // images.
  return FindCanvasSpans(run, masks.main);
}

}  // namespace zeph
