/*
 * Sets up an engine and runs still images through it. The models are loaded and the planes
 * allocated once; a detection then writes a reduced grey image and a skin map of half its side
 * into those planes, lets the pyramid scan fill a face list, and converts the faces to the
 * caller's codes and coordinates. Until VFD_ConvertResult, a face's code packs its rotation and
 * view.
 */
#include "detect/face/face_detector.h"

#include "base/plane_image.h"
#include "detect/face/prepare.h"
#include "detect/face/scan.h"

namespace zeph {

struct VFD_Engine {
  RowRange rotations;
  int maxFaces = 0;
  VFD_Cascades cascades;
  Plane<uint8_t> grey;  ///< square, with the longest side that a working image may have
  Plane<uint8_t> skin;
  VFD_Level level;
};

namespace {

constexpr int kMaxSizeFactor = 25;
constexpr int64_t kMaxAspect = 7;

// The end is exclusive: mode 5 gives {3, 4}, which is rotation 3 alone.
RowRange RotationsOfMode(int mode) {
  if (mode >= 3 && mode <= 6) return {mode - 2, mode - 1};
  if (mode == 7 || mode == 9) return {1, 2};
  return {1, mode == 8 ? 5 : 4};
}

template <typename Cascade, typename Loader>
bool LoadViews(const std::array<std::span<const uint8_t>, kFaceViews>& blobs, Loader load,
               std::array<Cascade, kFaceViews>& views) {
  for (int view = 0; view < kFaceViews; ++view) {
    // Views 2 and 4 borrow the tables of 1 and 3, which the ascending loop has filled by then.
    const bool isMirror = view == 2 || view == 4;
    auto cascade = load(isMirror ? &views[view - 1] : nullptr, blobs[view]);
    if (!cascade) return false;
    views[view] = std::move(*cascade);
  }
  return true;
}

Rect ClampTo(const Rect& inclusive, Size image) {
  return {std::max(inclusive.left, 0), std::max(inclusive.top, 0), std::min(inclusive.right, image.width - 1),
          std::min(inclusive.bottom, image.height - 1)};
}

/// Returns the orientation code, and makes the rectangle of a frontal face square.
int32_t VFD_ConvertResult(int viewCode, Rect& rect) {
  constexpr int32_t kProfileCodes[kFaceRotations][2] = {{5, 12}, {7, 6}, {11, 10}, {9, 8}};
  // Adding 1 lets a view of -1 keep its rotation: 15 is rotation 1, view -1. 35 is rotation 2,
  // view 3, which yields 7.
  const int rotation = (viewCode + 1) / 16, view = viewCode - VFD_ViewCode(rotation, 0);
  if (view >= 3) return kProfileCodes[rotation - 1][view - 3];
  // The height is set from the width about the old centre, so the square may pass the image's edge
  // and the caller clamps again.
  const int x = (rect.left + rect.right + 1) >> 1, y = (rect.top + rect.bottom + 1) >> 1,
            half = (Rect_Width(rect) + 1) >> 1;
  rect = {x - half, y - half, x + half, y + half};
  return rotation;
}

void Detect(VFD_Engine& engine, const PlaneImage& image, Size size, FaceDetResult& result) {
  const float scale =
      std::max(static_cast<float>(std::max(size.width, size.height)) / static_cast<float>(engine.grey.width), 1.0f);
  // Even, because the skin map halves both sides. With 1920 x 1080 and a longest side of 500, the
  // scale is 3.84 and the grey image 500 x 280.
  const auto reduce = [&](int side) { return static_cast<int>(static_cast<float>(side) / scale + 0.5f) & ~1; };
  const View<uint8_t> grey = engine.grey.crop({0, 0, reduce(size.width), reduce(size.height)});
  VFD_FaceList list{
      .grey = grey, .skin = engine.skin.crop({0, 0, grey.width / 2, grey.height / 2}), .maxFaces = engine.maxFaces};
  VFD_PrepareImage(image, size, scale, grey, list.skin);
  VFD_ScanPyramid(engine.cascades, engine.rotations, engine.level, list);

  const auto enlarge = [factor = static_cast<int64_t>(scale * 1024)](int position) {
    return static_cast<int>(position * factor >> 10);
  };
  for (const VFD_Face& face : list.faces) {
    Rect rect = ClampTo(face.rect, grey.size());
    result.codes[result.count] = VFD_ConvertResult(face.code, rect);
    result.rects[result.count++] =
        ClampTo({enlarge(rect.left), enlarge(rect.top), enlarge(rect.right), enlarge(rect.bottom)}, size);
  }
}

}  // namespace

Result VFD_InitialFaceEngine(MemMgr* memory, Owned<VFD_Engine>& engine, int32_t mode, int32_t sizeFactor,
                             int32_t maxFaces, const VFD_Models& models) {
  if (maxFaces < 1 || sizeFactor > kMaxSizeFactor) return PERR_INVALID_ARG;
  return CatchAsResult([&]() -> Result {
    // Built aside, so that a failure leaves the caller's engine as it was.
    Owned<VFD_Engine> built = MakeOwned<VFD_Engine>();
    built->rotations = RotationsOfMode(mode);
    built->maxFaces = maxFaces;
    // Factors below 2, negative ones included, give 40 pixels.
    const int side = kFaceWindow * std::max(sizeFactor, 2);
    RETURN_IF_FAILED(built->grey.allocate({side, side}, memory));
    RETURN_IF_FAILED(built->skin.allocate({side / 2, side / 2}, memory));
    RETURN_IF_FAILED(built->level.allocate(side + 2 * kFaceLevelPadding, memory));
    if (!LoadViews(models.verification, VFD_LoadCascadeA, built->cascades.verification) ||
        !LoadViews(models.scan, VFD_LoadCascadeB, built->cascades.scan)) {
      return PERR_GENERAL;
    }
    engine = std::move(built);
    return POK;
  });
}

Result VFD_StillImageFaceDetection(VFD_Engine* engine, const PlaneImage* image, FaceDetResult* result) {
  if (!engine || !image || !result) return PERR_INVALID_ARG;
  // Cleared before the image is checked, so that a refused one reports no faces.
  result->count = 0;
  Size size{image->i32Width & ~1, image->i32Height & ~1};
  if (size.width < 2 || size.height < 2 || !VFD_ReadsFormat(image->u32Format) || !PlaneImage_IsValid(*image)) {
    return PERR_INVALID_ARG;
  }
  // A square image loses its last rows: 640 x 640 is treated as 640 x 633, and no rectangle
  // reaches below row 632.
  if (size.width == size.height) size.height = static_cast<int>(0.99 * size.width);
  if (kMaxAspect * size.width < size.height || size.width > kMaxAspect * size.height) return POK;
  return CatchAsResult([&] { Detect(*engine, *image, size, *result); });
}

}  // namespace zeph
