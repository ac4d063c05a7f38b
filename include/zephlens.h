/* ZephLens: depth from a dual camera, synthetic bokeh and low-light burst merging. */
#ifndef ZEPHLENS_H_
#define ZEPHLENS_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ---------------------------------------------------------------------------------------------------- */

/** One of the codes below, or the code of an inner engine, passed on unchanged. */
typedef int64_t ZephResult;

enum {
  POK = 0,
  PERR_GENERAL = 1,
  PERR_INVALID_ARG = 2, /**< A null handle, image or plane, or a value out of range. */
  PERR_UNSUPPORTED = 3, /**< An unsupported mode or pixel format. */
  PERR_NO_MEMORY = 4,
  PERR_BAD_STATE = 5,       /**< A missing object, a call out of order, or sizes that do not match. */
  PERR_TIME_EXCEEDED = 6,   /**< The processing-time budget ran out. */
  PERR_NO_REFOCUS = 0x10007 /**< The picture needs no blur; the destination holds the source. */
};

/* ---- Images ----------------------------------------------------------------------------------------------------- */

/** The high byte names the family, the low byte the variant. Captures use NV21 or NV12. */
typedef enum PixelFormat {
  PIXEL_B5G6R5 = 0x101,
  PIXEL_R5G6B5 = 0x105,
  PIXEL_BGR24 = 0x201,
  PIXEL_RGB24 = 0x204,
  PIXEL_BGRA32 = 0x302,
  PIXEL_ARGB32 = 0x304,
  PIXEL_RGBA32 = 0x305,
  PIXEL_YUV24 = 0x401,     /**< One plane: Y, U, V. */
  PIXEL_YUYV = 0x501,      /**< Packed 4:2:2: Y, U, Y, V. */
  PIXEL_YVYU = 0x502,      /**< Packed 4:2:2: Y, V, Y, U. */
  PIXEL_YUYV_ALT = 0x503,  /**< Packed 4:2:2: U, Y, V, Y. */
  PIXEL_VYUY = 0x504,      /**< Packed 4:2:2: V, Y, U, Y. */
  PIXEL_I420 = 0x601,      /**< Planes Y, U, V; chroma of half width and half height. */
  PIXEL_I422V = 0x602,     /**< Planes Y, U, V; chroma of half height. */
  PIXEL_I422H = 0x603,     /**< Planes Y, U, V; chroma of half width. */
  PIXEL_I444 = 0x604,      /**< Full planes Y, U, V. */
  PIXEL_YV12 = 0x605,      /**< As I420, with planes Y, V, U. */
  PIXEL_I444_ALT = 0x608,  /**< Full planes Y, V, U. */
  PIXEL_GRAY = 0x701,      /**< One byte a pixel. */
  PIXEL_GRAY32 = 0x710,    /**< Four bytes a pixel. */
  PIXEL_NV12 = 0x801,      /**< Luma, then one U, V pair for each 2 x 2 pixels. */
  PIXEL_NV21 = 0x802,      /**< Luma, then one V, U pair for each 2 x 2 pixels. */
  PIXEL_SP422 = 0x803,     /**< Luma, then one U, V pair for each 2 x 1 pixels. */
  PIXEL_SP422_ALT = 0x804, /**< The plane sizes of SP422. */
  PIXEL_NV41 = 0x805,      /**< The plane sizes of NV21. */
  PIXEL_SP420_ALT = 0x899, /**< Luma, then one V, U pair for each pixel. */
  PIXEL_GRAY16 = 0xC02,    /**< Two bytes a pixel. */
  PIXEL_RAW10RGGB10 = 0xD01,
  PIXEL_RAW10GRBG10 = 0xD02,
  PIXEL_RAW10GBRG10 = 0xD03,
  PIXEL_RAW10BGGR10 = 0xD04,
  PIXEL_RAW12RGGB12 = 0xD05,
  PIXEL_RAW12GRBG12 = 0xD06,
  PIXEL_RAW12GBRG12 = 0xD07,
  PIXEL_RAW12BGGR12 = 0xD08,
  PIXEL_RAW10RGGB16 = 0xD09,
  PIXEL_RAW10GRBG16 = 0xD0A,
  PIXEL_RAW10GBRG16 = 0xD0B,
  PIXEL_RAW10BGGR16 = 0xD0C,
  PIXEL_RAW10GRAY10 = 0xE01,
  PIXEL_RAW10GRAY16 = 0xE81
} PixelFormat;

/** Describes pixels that somebody else owns. */
typedef struct PlaneImage {
  uint32_t u32Format; /**< A PixelFormat. */
  int32_t i32Width;
  int32_t i32Height;
  uint8_t* pPlane[4];  /**< Null where the format has fewer planes. */
  int32_t i32Pitch[4]; /**< Bytes from one row of a plane to the next. */
} PlaneImage;

typedef struct ZephPoint {
  int32_t x, y;
} ZephPoint;

/** Right and bottom are exclusive. */
typedef struct ZephRect {
  int32_t left, top, right, bottom;
} ZephRect;

#ifdef __cplusplus
}
#endif

#endif /* ZEPHLENS_H_ */
