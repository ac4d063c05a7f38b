/*
 * Prepares the images for a matching. The luma of both views is smoothed at its own size, then the
 * main view is sampled through the working-to-full maps into a gray image and a BGR guide. Gray
 * and guide take their luma from the same sample, so they agree pixel by pixel. The smoothing has
 * to come first when the filtered luma is the one sampled.
 */
#include "stereo/prepare/match_images.h"

#include "base/plane_image.h"
#include "engine/image/color_convert.h"
#include "stereo/prepare/plane_ops.h"

namespace zeph {
namespace {

Result FilterView(TaskPool* pool, MemMgr* memory, const PlaneImage& image, Plane<uint8_t>& filtered) {
  RETURN_IF_FAILED(filtered.allocate(PlaneImage_Size(image), memory));
  return Stereo_BoxFilter3x3(pool, PlaneImage_Plane(image, 0), filtered);
}

// Treats the run as an image one row high and converts it without a pool, since callers may
// already be inside a band.
void ConvertRun(const uint8_t* luma, const Pixel2* chroma, Pixel3* bgr, int count) {
  ImgPlane_YVUFullToBGR24(nullptr, PackedView(luma, count, 1), PackedView(chroma, count, 1), PackedView(bgr, count, 1));
}

}  // namespace

Result Stereo_FilterMatchViews(TaskPool* pool, MemMgr* memory, const PlaneImage& main, const PlaneImage& aux,
                               MatchImages& images) {
  RETURN_IF_FAILED(FilterView(pool, memory, main, images.filteredMain));
  return FilterView(pool, memory, aux, images.filteredAux);
}

Result Stereo_ResampleColour(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> luma,
                             const PlaneImage& main, const StereoIndexMaps& maps, MatchImages& images) {
  RETURN_IF_FAILED(images.guide.allocate(region.size, memory));
  RETURN_IF_FAILED(images.gray.allocate(region.size, memory));
  const ConstView<Pixel2> chroma = PlaneImage_Plane(main, 1).as<Pixel2>();
  return Stereo_RunBands(pool, region, [&](RowRange band) -> Result {
    // NV21 has one chroma pair for 2 x 2 pixels, so full column 7 reads pair 3; the other format
    // is read at full resolution.
    const int shift = main.u32Format == PIXEL_NV21 ? 1 : 0;
    const int16_t* const columns = maps.colsToFull.data();
    // Scratch for one row of chroma, allocated per band so that parallel bands do not share it.
    Buffer<Pixel2> sampledChroma;
    RETURN_IF_FAILED(sampledChroma.allocate(region.size.width, memory));
    Pixel2* const pairs = sampledChroma.data();
    for (int y = band.begin; y < band.end; ++y) {
      const PixelSpan span = region.row(y);
      uint8_t* gray = images.gray.row(y);
      // The fills come before the skip below, so that rows without valid pixels are cleared too.
      Stereo_FillOutside(gray, region.size.width, span, 0);
      Stereo_FillOutside(images.guide.row(y), region.size.width, span, {});
      if (span.empty()) continue;
      const uint8_t* lumaRow = luma.row(maps.rowsToFull[y]);
      const Pixel2* chromaRow = chroma.row(maps.rowsToFull[y] >> shift);
      for (int x = span.first; x < span.end; ++x) {
        const int column = columns[x];
        gray[x] = lumaRow[column];
        pairs[x] = chromaRow[column >> shift];
      }
      // The conversion needs adjacent samples, which is why the loop above first gathers luma and
      // chroma; the gray row doubles as its luma input.
      ConvertRun(gray + span.first, pairs + span.first, images.guide.row(y) + span.first, span.size());
    }
    return POK;
  });
}

Result Stereo_PrepareMatchImages(TaskPool* pool, MemMgr* memory, const StereoRegion& region, const PlaneImage& main,
                                 const PlaneImage& aux, const StereoIndexMaps& maps, MatchImages& images) {
  RETURN_IF_FAILED(Stereo_FilterMatchViews(pool, memory, main, aux, images));
  // The luma is the filtered one, while the chroma still comes from the unfiltered main image.
  return Stereo_ResampleColour(pool, memory, region, images.filteredMain, main, maps, images);
}

Pixel3 Stereo_YuvToBgrPixel(uint8_t y, uint8_t u, uint8_t v) {
  // Pairs hold V before U. Going through the guide's own conversion makes a single colour
  // comparable with guide pixels.
  const Pixel2 chroma{v, u};
  Pixel3 bgr;
  ConvertRun(&y, &chroma, &bgr, 1);
  return bgr;
}

}  // namespace zeph
