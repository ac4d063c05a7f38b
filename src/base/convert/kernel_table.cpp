/*
 * Lists the supported conversions as constant rows, each with its source and destination format,
 * colour formula, smallest size and, for some, a task number. ImgCvt_FindKernel searches the rows
 * by the two formats. The threaded engine reads the task number to decide whether it offers a
 * pair, then passes the row itself to the code that performs the work. Nothing here changes at run
 * time, so lookups need no lock.
 */
#include "base/convert/kernel_table.h"

namespace zeph {
namespace {

using enum ColorFormula;

// The minimum belongs to the pair and does not follow from the formats alone: BGR24 to YUYV
// accepts 2 x 1, while I422H to YUYV needs 2 x 2.
constexpr Size kPixel{1, 1}, kPair{2, 1}, kBlock{2, 2};

// The last number is the task index, and rows without one keep -1. The numbers 0 to 45 each occur
// once and do not follow the row order, so rows can move but must keep their numbers. A pair works
// in one direction only: RGBA32 to BGR24 is here, its reverse is not. Formulas differ between
// close relatives, such as NV21 to BGR24 (rounded) and NV21 to RGB24 (floored), so exchanging them
// changes the output bytes. kNone marks pairs whose channels are only rearranged or resampled.
constexpr ImgCvtKernel kKernels[] = {
    // Encoders
    {PIXEL_BGR24, PIXEL_YUYV, kEncode, kPair, 45},
    {PIXEL_RGB24, PIXEL_YUYV, kEncode, kPair},
    {PIXEL_RGBA32, PIXEL_YUYV, kEncode, kPair},
    {PIXEL_BGR24, PIXEL_YVYU, kEncode, kPair},
    {PIXEL_RGB24, PIXEL_YVYU, kEncode, kPair},
    {PIXEL_BGR24, PIXEL_YUYV_ALT, kEncode, kPair},
    {PIXEL_RGB24, PIXEL_YUYV_ALT, kEncode, kPair},
    {PIXEL_BGR24, PIXEL_VYUY, kEncode, kPair},
    {PIXEL_RGB24, PIXEL_VYUY, kEncode, kPair},
    {PIXEL_RGB24, PIXEL_I444_ALT, kEncode, kPixel},
    {PIXEL_BGR24, PIXEL_I422H, kEncode, kPair},
    {PIXEL_RGB24, PIXEL_I422H, kEncode, kPair},
    {PIXEL_BGR24, PIXEL_I420, kEncode, kBlock, 22},
    {PIXEL_RGB24, PIXEL_I420, kEncode, kBlock, 21},
    {PIXEL_BGRA32, PIXEL_I420, kEncode, kBlock, 20},
    {PIXEL_RGBA32, PIXEL_I420, kEncode, kBlock, 17},
    {PIXEL_BGR24, PIXEL_NV12, kEncode, kBlock, 24},
    {PIXEL_RGB24, PIXEL_NV12, kEncode, kBlock},
    {PIXEL_BGRA32, PIXEL_NV12, kEncode, kBlock, 19},
    {PIXEL_RGBA32, PIXEL_NV12, kEncode, kBlock, 16},
    {PIXEL_BGR24, PIXEL_NV21, kEncode, kBlock, 23},
    {PIXEL_RGB24, PIXEL_NV21, kEncode, kBlock},
    {PIXEL_BGRA32, PIXEL_NV21, kEncodeFloat, kBlock, 18},
    {PIXEL_RGBA32, PIXEL_NV21, kEncodeFloat, kBlock, 15},
    {PIXEL_BGRA32, PIXEL_SP422, kEncodeCoarse, kBlock, 40},
    {PIXEL_RGBA32, PIXEL_SP422, kEncodeQ5, kBlock, 42},
    // Decoders
    {PIXEL_NV21, PIXEL_BGR24, kDecodeRounded, kBlock, 2},
    {PIXEL_NV21, PIXEL_RGB24, kDecodeFloored, kBlock, 1},
    {PIXEL_NV21, PIXEL_BGRA32, kDecodeFloat, kBlock, 4},
    {PIXEL_NV21, PIXEL_RGBA32, kDecodeRounded, kBlock, 0},
    {PIXEL_NV12, PIXEL_BGR24, kDecodeRounded, kBlock, 8},
    {PIXEL_NV12, PIXEL_BGRA32, kDecodeFloored, kBlock, 7},
    {PIXEL_NV12, PIXEL_RGBA32, kDecodeFloored, kBlock, 6},
    {PIXEL_I420, PIXEL_BGR24, kDecodeFloored, kBlock, 14},
    {PIXEL_I420, PIXEL_RGB24, kDecodeFloored, kBlock, 10},
    {PIXEL_I420, PIXEL_BGRA32, kDecodeFloored, kBlock, 13},
    {PIXEL_I420, PIXEL_RGBA32, kDecodeFloored, kBlock, 9},
    {PIXEL_YV12, PIXEL_BGR24, kDecodeFloored, kBlock},
    {PIXEL_YV12, PIXEL_RGB24, kDecodeFloored, kBlock},
    {PIXEL_YUYV, PIXEL_BGR24, kDecodeFloored, kPair, 44},
    {PIXEL_YUYV, PIXEL_RGB24, kDecodeFloored, kPair},
    {PIXEL_YUYV, PIXEL_RGBA32, kDecodeFloored, kPair},
    {PIXEL_SP422, PIXEL_BGRA32, kDecodeFloored, kBlock, 41},
    {PIXEL_SP422, PIXEL_RGBA32, kDecodeFloored, kBlock, 43},
    // Changes of layout
    {PIXEL_BGR24, PIXEL_B5G6R5, kNone, kBlock},
    {PIXEL_RGB24, PIXEL_B5G6R5, kNone, kBlock},
    {PIXEL_BGR24, PIXEL_R5G6B5, kNone, kBlock},
    {PIXEL_RGB24, PIXEL_R5G6B5, kNone, kBlock},
    {PIXEL_RGB24, PIXEL_BGR24, kNone, kPixel},
    {PIXEL_BGR24, PIXEL_ARGB32, kNone, kPixel},
    {PIXEL_RGB24, PIXEL_ARGB32, kNone, kPixel},
    {PIXEL_RGBA32, PIXEL_BGR24, kNone, kPixel},
    {PIXEL_YUV24, PIXEL_NV21, kNone, kBlock},
    {PIXEL_NV21, PIXEL_YUV24, kNone, kBlock},
    {PIXEL_NV12, PIXEL_NV21, kNone, kBlock},
    {PIXEL_YUYV, PIXEL_NV21, kNone, kBlock},
    {PIXEL_YUYV, PIXEL_NV12, kNone, kBlock},
    {PIXEL_YUYV, PIXEL_I420, kNone, kBlock},
    {PIXEL_NV12, PIXEL_YUYV, kNone, kBlock},
    {PIXEL_NV21, PIXEL_YUYV, kNone, kBlock},
    {PIXEL_I420, PIXEL_YUYV, kNone, kBlock, 12},
    {PIXEL_I420, PIXEL_NV21, kNone, kBlock, 11},
    {PIXEL_NV21, PIXEL_I420, kNone, kBlock, 3},
    {PIXEL_NV12, PIXEL_I420, kNone, kBlock, 5},
    {PIXEL_YV12, PIXEL_NV21, kNone, kBlock},
    {PIXEL_I422H, PIXEL_I420, kNone, kBlock, 25},
    {PIXEL_I422H, PIXEL_NV21, kNone, kBlock, 26},
    {PIXEL_I422H, PIXEL_NV12, kNone, kBlock, 27},
    {PIXEL_I422H, PIXEL_YUYV, kNone, kBlock, 28},
    {PIXEL_I422H, PIXEL_SP422, kNone, kBlock, 29},
    {PIXEL_I422V, PIXEL_I420, kNone, kBlock, 30},
    {PIXEL_I422V, PIXEL_NV21, kNone, kBlock, 31},
    {PIXEL_I422V, PIXEL_NV12, kNone, kBlock, 32},
    {PIXEL_I422V, PIXEL_YUYV, kNone, kBlock, 33},
    {PIXEL_I422V, PIXEL_SP422, kNone, kBlock, 34},
    {PIXEL_I444, PIXEL_I420, kNone, kBlock, 35},
    {PIXEL_I444, PIXEL_NV21, kNone, kBlock, 36},
    {PIXEL_I444, PIXEL_NV12, kNone, kBlock, 37},
    {PIXEL_I444, PIXEL_YUYV, kNone, kBlock, 38},
    {PIXEL_I444, PIXEL_SP422, kNone, kBlock, 39},
    {PIXEL_NV21, PIXEL_NV41, kNone, kBlock},
    {PIXEL_NV41, PIXEL_NV21, kNone, kBlock},
};

}  // namespace

// The span views static storage and stays valid for the whole run of the program.
std::span<const ImgCvtKernel> ImgCvt_Kernels() { return kKernels; }

// The formats come as plain integers, so a value outside the enumeration matches no row and gives
// null. The first match wins, which means that a second row for the same pair would have no
// effect. The pointer leads into the static table and must not be freed.
const ImgCvtKernel* ImgCvt_FindKernel(uint32_t from, uint32_t to) {
  for (const ImgCvtKernel& kernel : kKernels) {
    if (kernel.from == from && kernel.to == to) return &kernel;
  }
  return nullptr;
}

}  // namespace zeph
