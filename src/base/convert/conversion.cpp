/*
 * Converts an image row by row, in runs short enough for scratch rows on the stack. ImgCvt_Perform
 * checks the job, sends NV41 pairs to a routine of their own and spreads the rows of all others
 * over bands. For each run the Converter reads channels, then encodes, or resamples the chroma and
 * decodes if the formula asks for it, and writes the result in the other packing. The Converter is
 * not changed after its construction, so all bands share it without locks.
 */
#include "base/convert/conversion.h"

#include "base/bands.h"
#include "base/convert/pixel_packing.h"
#include "base/convert/quarter_chroma.h"

namespace zeph {
namespace {

// Looks only at the planes that the format uses; further pointers may be null.
bool HasPlanes(const PlaneImage& image) {
  const int count = PixelFormat_GetLayout(image.u32Format).planeCount;
  return std::all_of(image.pPlane, image.pPlane + count, [](const uint8_t* plane) { return plane; });
}

// The formats and sizes are compared before the planes, so an image that fails both ways reports
// PRIM_ERR_IMAGE.
int32_t Check(const ImgCvtJob& job) {
  const Size size = PlaneImage_Size(job.src), least = job.kernel.minSize;
  if (job.src.u32Format != job.kernel.from || job.dst.u32Format != job.kernel.to) return PRIM_ERR_IMAGE;
  if (size != PlaneImage_Size(job.dst) || size.width < least.width || size.height < least.height) return PRIM_ERR_IMAGE;
  return HasPlanes(job.src) && HasPlanes(job.dst) ? PRIM_OK : PRIM_ERR_NULL;
}

/// Takes runs of pixels apart into channels, applies the formula and puts them together in the other format.
class Converter {
 public:
  explicit Converter(const ImgCvtJob& job)
      : job_(job), from_(PixelPacking_Of(job.kernel.from)), to_(PixelPacking_Of(job.kernel.to)) {
    // Most decoders write whole chroma blocks only: with chroma halved both ways, a 5x5 image
    // yields 4x4 pixels and the last row and column of `dst` stay untouched. YV12 is exempt.
    // Packed 4:2:2 on either side needs an even width in any case.
    const bool wholeBlocks = ColorFormula_Decodes(job.kernel.formula) && job.kernel.from != PIXEL_YV12;
    const bool wholePairs = from_.kind == PixelPacking::kPacked422 || to_.kind == PixelPacking::kPacked422;
    area_ = PlaneImage_Size(job.dst);
    if (wholeBlocks || wholePairs) area_.width &= ~1;
    if (wholeBlocks && from_.yShift != 0) area_.height &= ~1;
  }

  int rows() const { return area_.height; }

  void convertRow(int y) const {
    const int evenWidth = area_.width & ~1;
    for (int x = 0; x < evenWidth; x += kMaxRunPixels) convertRun({x, y}, std::min(kMaxRunPixels, evenWidth - x));
    // An odd last column is a run of one pixel, which keeps it apart from the runs of whole pairs.
    if (evenWidth < area_.width) convertRun({evenWidth, y}, 1);
  }

 private:
  /// The pixels that have chroma of their own in an image of this packing.
  Size chromaArea(const PixelPacking& packing) const {
    if (job_.extent == ChromaExtent::kRoundedUp) return PlaneImage_Size(job_.dst);
    // A shift of 1 also serves as the mask of the lowest bit: a width of 5 becomes 4, and with
    // shift 0 it stays 5.
    return {job_.dst.i32Width & ~packing.xShift, job_.dst.i32Height & ~packing.yShift};
  }

  void convertRun(Point start, int count) const {
    const Size readable = chromaArea(from_), writable = chromaArea(to_);
    // With vertical subsampling only the even row of a pair writes chroma. A band border may
    // therefore split a pair without two bands writing the same samples.
    const bool withChroma = (start.y & to_.yShift) == 0 && start.x < writable.width && start.y < writable.height;
    // Pixels beyond the readable chroma borrow the last sample: at width 5, rounded down to 4,
    // pixel 4 reads the chroma position of pixel 3.
    Point sampled{std::min(start.x, readable.width - 1), std::min(start.y, readable.height - 1)};
    // This pair alone gives both rows of a pair the chroma of the upper one, though it has chroma for each.
    if (job_.kernel.from == PIXEL_I444 && job_.kernel.to == PIXEL_YUYV) sampled.y &= ~1;

    // One set per stage, because the row functions must not write over their own input.
    ChannelScratch unpacked, resampled, computed;
    const ColorFormula formula = job_.kernel.formula;
    ChannelInputs<3> channels = PixelPacking_Read(from_, job_.src, {start, count, withChroma, sampled}, unpacked);
    const ChannelOutputs<3> out{computed.rows[0], computed.rows[1], computed.rows[2]};
    if (ColorFormula_Encodes(formula)) {
      // Must come before the chroma, which is computed from this luma.
      ColorFormula_EncodeLuma(formula, channels, out[0], count);
      if (withChroma) {
        ColorFormula_EncodeChroma(formula, channels, out[0], to_.xShift, {out[1], out[2]}, to_.chromaSamples(count));
      }
    } else if (withChroma) {
      // Decoding expects one U and one V per pixel, so the chroma is brought to the destination's
      // spacing first.
      for (const int c : {1, 2}) channels[c] = resampleChroma(channels[c], count, resampled.rows[c]);
      if (ColorFormula_Decodes(formula)) ColorFormula_Decode(formula, channels, out, count);
    }
    if (formula != ColorFormula::kNone) channels = {out[0], out[1], out[2]};
    const uint8_t alpha = ColorFormula_Decodes(formula) ? job_.alpha : 255;
    PixelPacking_Write(to_, channels, alpha, {start, count, withChroma, start}, job_.dst);
  }

  /// The chroma of `pixels` pixels at the destination's horizontal subsampling.
  const uint8_t* resampleChroma(const uint8_t* samples, int pixels, uint8_t* scratch) const {
    if (from_.xShift == to_.xShift) return samples;
    if (from_.xShift < to_.xShift) {
      Channels_TakeEven(samples, scratch, to_.chromaSamples(pixels));
    } else {
      // Interleaving a row with itself doubles each sample: a b becomes a a b b.
      Channels_Merge<2>({samples, samples}, scratch, from_.chromaSamples(pixels));
    }
    return scratch;
  }

  // Only a reference, so the job must outlive the converter.
  const ImgCvtJob& job_;
  PixelPacking from_, to_;
  Size area_;  ///< what is written
};

}  // namespace

int32_t ImgCvt_Perform(TaskPool* pool, int bandCount, const ImgCvtJob& job) {
  RETURN_IF_FAILED(Check(job));
  // This path runs on the calling thread and uses neither the pool nor the formula.
  if (job.kernel.from == PIXEL_NV41 || job.kernel.to == PIXEL_NV41) return QuarterChroma_Convert(job.src, job.dst);
  const Converter converter(job);
  return static_cast<int32_t>(RunBands(pool, bandCount, converter.rows(), [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) converter.convertRow(y);
  }));
}

}  // namespace zeph
