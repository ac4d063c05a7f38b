// Where each pixel format keeps its three channels (R, G, B or Y, U, V), and how a run of pixels is taken apart into
// them and put together again.
#pragma once

#include "base/convert/channel_rows.h"
#include "zephlens.h"

namespace zeph {

/// The most pixels in a run: few enough for all its intermediate rows to stay in the first-level cache.
inline constexpr int kMaxRunPixels = 1024;

struct PixelPacking {
  /// What a channel's slot means depends on the kind.
  enum Kind {
    kBytes3,      ///< its byte in the pixel
    kBytes4,      ///< its byte in the pixel; alpha has the remaining one
    kBits565,     ///< its field in the word, from the top; only ever written
    kPacked422,   ///< luma: its byte in each two; chroma: its place among the other bytes of a pixel pair
    kSemiPlanar,  ///< chroma: its byte in the pairs of plane 1
    kPlanar,      ///< its plane
  };

  Kind kind;
  std::array<int, 3> slots;
  int xShift = 0;  ///< chroma subsampling
  int yShift = 0;

  int chromaSamples(int pixels) const { return (pixels + xShift) >> xShift; }
};

/// For the formats of the kernel table, other than NV41.
PixelPacking PixelPacking_Of(PixelFormat format);

/// Pixels of one row, from an even column on.
struct PixelRun {
  ZephPoint start;
  int count;
  bool withChroma;        ///< without it only the luma counts
  ZephPoint chromaStart;  ///< the pixel whose chroma is the run's first
};

/// Room for the channels of one run.
struct alignas(64) ChannelScratch {
  uint8_t rows[4][kMaxRunPixels];
};

/// The channels lie in the image or in `scratch`; the chroma keeps its subsampling.
ChannelInputs<3> PixelPacking_Read(const PixelPacking& packing, const PlaneImage& image, const PixelRun& run,
                                   ChannelScratch& scratch);

void PixelPacking_Write(const PixelPacking& packing, ChannelInputs<3> channels, uint8_t alpha, const PixelRun& run,
                        const PlaneImage& image);

}  // namespace zeph
