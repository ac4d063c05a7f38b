// The 4:2:0 images of the merge, as views.
#pragma once

#include <array>

#include "base/owners.h"
#include "base/plane_image.h"

namespace zeph {

/// Luma, then one plane of interleaved pairs or two separate planes. All views count bytes. The merge treats the two
/// chroma channels alike, so their order is not recorded.
struct MergeImage {
  std::array<View<uint8_t>, 3> planes;
  bool interleaved = true;

  const View<uint8_t>& luma() const { return planes[0]; }
  Size size() const { return luma().size(); }
  int planeCount() const { return interleaved ? 2 : 3; }
  int channels(int plane) const { return interleaved && plane == 1 ? 2 : 1; }

  /// The bytes and rows of `plane` that belong to a rectangle of luma.
  Rect planeRect(int plane, const Rect& rect) const {
    if (plane == 0) return rect;
    const int bytes = channels(plane);
    return {(rect.left >> 1) * bytes, rect.top >> 1, (rect.right >> 1) * bytes, rect.bottom >> 1};
  }

  /// `rect` has even sides, and is not checked.
  MergeImage crop(const Rect& rect) const {
    MergeImage part{{}, interleaved};
    for (int plane = 0; plane < planeCount(); ++plane) part.planes[plane] = planes[plane].crop(planeRect(plane, rect));
    return part;
  }
};

/// Of an NV12, NV21 or I420 image with even sides.
MergeImage MergeImage_From(const PlaneImage& image);

/// Copies the planes from `firstPlane` on.
void MergeImage_Copy(const MergeImage& src, const MergeImage& dst, int firstPlane = 0);

/// Room for one working image, which takes the size of each tile in turn.
class MergeStore {
 public:
  [[nodiscard]] Result allocate(MemMgr* memory, Size largest, bool interleaved);

  /// For even sides of at most those allocated. The same size gives the same pixels.
  MergeImage image(Size size) const;

 private:
  Buffer<uint8_t> bytes_;
  uint32_t format_ = 0;
};

/// Extents on the four sides of an image, in luma pixels.
struct MergeMargins {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;

  static constexpr MergeMargins all(int extent) { return {extent, extent, extent, extent}; }

  /// What they leave of an image.
  constexpr Rect inner(Size size) const { return {left, top, size.width - right, size.height - bottom}; }
};

constexpr Size Merge_SizeOf(const Rect& rect) { return {Rect_Width(rect), Rect_Height(rect)}; }

/// The 16-bit entries of the row buffer that every kernel of the merge is handed, for images up to `width` wide.
constexpr size_t Merge_RowBufferLength(int width) { return 4 * (size_t{16} + width); }

}  // namespace zeph
