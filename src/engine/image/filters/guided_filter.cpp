/*
 * Keeps a guide between calls and filters images against it, one source channel at a time. Setting
 * a guide splits it into planes and, in the fast mode, also stores them shrunk. Filtering brings
 * the source to the same working size, then lets the bands write the destination at full size. The
 * context's channel count stays 0 until a guide is completely stored, so a guide has to be set
 * before the first filter call.
 */
#include "engine/image/filters/guided_filter.h"

#include "base/bands.h"
#include "base/plane_image.h"
#include "base/vectorised.h"
#include "engine/image/filters/guided_band.h"

namespace zeph {

struct GuidedFilterCtx {
  MemMgr* memory = nullptr;
  int channels = 0;  ///< 0 until a guide has been set
  int radius = 0;    ///< at the working size
  float eps = 0;
  std::array<Plane<uint8_t>, 3> guide;
  std::array<Plane<uint8_t>, 3> shrunkGuide;  ///< empty when the working size is the full size
};

namespace {

using ChannelPlanes = std::array<Plane<uint8_t>, 3>;

// 0 stands for a format the filter does not take; the entry points test for it before they use the
// count.
int ChannelsOf(const PlaneImage& image) {
  return image.u32Format == PIXEL_GRAY ? 1 : image.u32Format == PIXEL_BGR24 ? 3 : 0;
}

// The subsample counts only in the fast mode. A NaN eps fails the comparison and is refused like
// 0.
bool IsValid(const GuidedFilterParam& param) {
  const bool modeKnown =
      param.mode == GUIDED_FILTER_PLAIN || (param.mode == GUIDED_FILTER_FAST && param.subsample >= 1);
  return modeKnown && param.eps > 0 && param.radius >= 0;
}

ZEPH_VECTORISED void SplitRow(const uint8_t* __restrict pixels, uint8_t* __restrict first, uint8_t* __restrict second,
                              uint8_t* __restrict third, int width) {
  for (int x = 0; x < width; ++x) {
    first[x] = pixels[3 * x];
    second[x] = pixels[3 * x + 1];
    third[x] = pixels[3 * x + 2];
  }
}

Result SplitChannels(MemMgr* memory, TaskPool* pool, const PlaneImage& image, ChannelPlanes& planes) {
  const int channels = ChannelsOf(image);
  for (int channel = 0; channel < channels; ++channel)
    RETURN_IF_FAILED(planes[channel].allocate(PlaneImage_Size(image), memory));
  const ConstView<uint8_t> pixels = PlaneImage_Plane(image, 0);
  return RunBands(pool, pixels.height, [&](RowRange rows) {
    if (channels == 1) return View_Copy(pixels.rows(rows), planes[0].rows(rows));
    for (int y = rows.begin; y < rows.end; ++y) {
      SplitRow(pixels.row(y), planes[0].row(y), planes[1].row(y), planes[2].row(y), image.i32Width);
    }
  });
}

Result Shrink(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> plane, Size size, Plane<uint8_t>& shrunk) {
  RETURN_IF_FAILED(shrunk.allocate(size, memory));
  return GuidedFilter_DownsampleU8(memory, pool, plane, shrunk);
}

/// Copies the channels of `image` at the working size.
Result PrepareSource(MemMgr* memory, TaskPool* pool, const PlaneImage& image, Size size, ChannelPlanes& planes) {
  if (size == PlaneImage_Size(image)) return SplitChannels(memory, pool, image, planes);
  // A single channel can be read straight from the image; interleaved ones must be split first,
  // since the shrinker mixes neighbouring bytes.
  if (ChannelsOf(image) == 1) return Shrink(memory, pool, PlaneImage_Plane(image, 0), size, planes[0]);
  ChannelPlanes fullSize;
  RETURN_IF_FAILED(SplitChannels(memory, pool, image, fullSize));
  for (int channel = 0; channel < 3; ++channel)
    RETURN_IF_FAILED(Shrink(memory, pool, fullSize[channel], size, planes[channel]));
  return POK;
}

template <int kGuideChannels>
Result FilterChannels(const GuidedFilterCtx& context, TaskPool* pool, const PlaneImage& src, const PlaneImage& dst,
                      GuidedFilterStore store) {
  // Empty shrunk planes mean that no shrinking took place, so the fits run on the full-size guide.
  const ChannelPlanes& working = context.shrunkGuide[0].empty() ? context.guide : context.shrunkGuide;
  ChannelPlanes sources;
  Buffer<GuidedTap> columnTaps;
  RETURN_IF_FAILED(PrepareSource(context.memory, pool, src, working[0].size(), sources));
  RETURN_IF_FAILED(GuidedFilter_BuildTaps(columnTaps, working[0].width, dst.i32Width, context.memory));
  // The first source channel is here to give the bands their sizes; the loop below sets source and
  // destination anew for each channel.
  GuidedJob job{.guide = {context.guide[0], context.guide[1], context.guide[2]},
                .workingGuide = {working[0], working[1], working[2]},
                .source = sources[0],
                .columnTaps = columnTaps.span(),
                .radius = context.radius,
                .eps = context.eps,
                .dst = PlaneImage_Plane(dst, 0),
                .dstChannels = ChannelsOf(dst),
                .store = store};

  // All memory is taken first, so that a failure leaves the destination, which may be the source, as it was.
  std::array<GuidedBand<kGuideChannels>, kDefaultBands> bands;
  const int bandCount = pool ? kDefaultBands : 1;
  for (int band = 0; band < bandCount; ++band) RETURN_IF_FAILED(bands[band].allocate(job, context.memory));

  for (int channel = 0; channel < job.dstChannels; ++channel) {
    job.source = sources[channel];
    // The offset picks the channel's byte in each pixel: channel 2 of a BGR24 image starts at byte
    // 2 and goes on at 5 and 8. The sources are copies by now, so writing one channel cannot
    // disturb the next.
    job.dst.data = dst.pPlane[0] + channel;
    RETURN_IF_FAILED(
        RunTasks(pool, bandCount, [&](int band) { bands[band].run(job, BandRows(dst.i32Height, bandCount, band)); }));
  }
  return POK;
}

template <int kChannels>
ZEPH_VECTORISED void StoreRounded(const float* __restrict values, uint8_t* __restrict dst, int width) {
  for (int x = 0; x < width; ++x) {
    const float positive = std::max(0.0f, values[x] + 0.5f);  // in this order NaN gives 0
    // The half added above makes the cast round: 12.4 becomes 12.9 and is stored as 12, while 12.5
    // is stored as 13. Clamping has to come before the cast, as converting a float beyond the
    // range of int is undefined.
    dst[kChannels * x] = static_cast<uint8_t>(static_cast<int>(std::min(positive, 255.0f)));
  }
}

}  // namespace

void GuidedFilter_StoreU8(const float* values, uint8_t* dst, int width, int channels) {
  (channels == 1 ? StoreRounded<1> : StoreRounded<3>)(values, dst, width);
}

Result GuidedFilter_GetDefaultParam(GuidedFilterParam* param) {
  if (!param) return PERR_INVALID_ARG;
  *param = {};
  return POK;
}

Result GuidedFilter_Create(GuidedFilterCtx** context, MemMgr* memory) {
  if (!context) return PERR_INVALID_ARG;
  return CatchAsResult([&] { *context = New<GuidedFilterCtx>(GuidedFilterCtx{memory}); });
}

Result GuidedFilter_Destroy(GuidedFilterCtx** context) {
  if (!context || !*context) return PERR_INVALID_ARG;
  Delete(*context);
  return POK;
}

Owned<GuidedFilterCtx> GuidedFilter_CreateOwned(MemMgr* memory) {
  GuidedFilterCtx* context = nullptr;
  GuidedFilter_Create(&context, memory);
  return Owned<GuidedFilterCtx>(context, {Delete<GuidedFilterCtx>});
}

Result GuidedFilter_SetGuide(GuidedFilterCtx* context, TaskPool* pool, const PlaneImage* guide,
                             const GuidedFilterParam* param) {
  if (!context || !guide || !param || !IsValid(*param)) return PERR_INVALID_ARG;
  if (ChannelsOf(*guide) == 0) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(*guide)) return PERR_INVALID_ARG;

  const Size size = PlaneImage_Size(*guide);
  // The shorter side must hold at least one whole step, otherwise the division below would give a
  // plane without rows or columns.
  const bool fast = param->mode == GUIDED_FILTER_FAST && std::min(size.width, size.height) >= param->subsample;
  // Sides and radius are divided by this and rounded down: with subsample 4, a width of 1001
  // becomes 250 and radius 5 becomes 1, while radius 3 becomes 0.
  const int factor = fast ? param->subsample : 1;
  *context = {.memory = context->memory, .radius = param->radius / factor, .eps = param->eps};
  // The assignment above has dropped the earlier guide and put the channel count back to 0, so a
  // failure from here on leaves a context that GuidedFilter_Filter refuses.
  RETURN_IF_FAILED(SplitChannels(context->memory, pool, *guide, context->guide));
  for (int channel = 0; factor > 1 && channel < ChannelsOf(*guide); ++channel) {
    RETURN_IF_FAILED(Shrink(context->memory, pool, context->guide[channel], {size.width / factor, size.height / factor},
                            context->shrunkGuide[channel]));
  }
  // Set last, as the mark that all planes are in place.
  context->channels = ChannelsOf(*guide);
  return POK;
}

Result GuidedFilter_Filter(GuidedFilterCtx* context, TaskPool* pool, const PlaneImage* src, PlaneImage* dst,
                           GuidedFilterStore store) {
  if (!context || !src || !dst) return PERR_INVALID_ARG;
  if (ChannelsOf(*src) == 0) return PERR_UNSUPPORTED;
  const auto fitsGuide = [&](const PlaneImage& image) {
    return PlaneImage_IsValid(image) && PlaneImage_Size(image) == context->guide[0].size();
  };
  if (context->channels == 0 || dst->u32Format != src->u32Format || !fitsGuide(*src) || !fitsGuide(*dst))
    return PERR_INVALID_ARG;
  // The template follows the guide's channels, not the source's: a gray guide can steer a BGR24
  // source, and the other way round.
  return (context->channels == 1 ? FilterChannels<1> : FilterChannels<3>)(*context, pool, *src, *dst, store);
}

Result GuidedFilter_Run(MemMgr* memory, TaskPool* pool, const PlaneImage& guide, const PlaneImage& src, PlaneImage& dst,
                        const GuidedFilterParam& param) {
  GuidedFilterCtx context{memory};
  RETURN_IF_FAILED(GuidedFilter_SetGuide(&context, pool, &guide, &param));
  return GuidedFilter_Filter(&context, pool, &src, &dst);
}

}  // namespace zeph
