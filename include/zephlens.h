/* ZephLens: depth from a dual camera, synthetic bokeh and low-light burst merging.
 *
 * The road of a portrait:
 *
 *   VLM_ZEPH_Init
 *   VLM_ZEPH_SetCameraImageInfo, VLM_ZEPH_SetCaliData    once per handle
 *   for each picture:
 *     VLM_ZEPH_CalcDisparityData                         the camera pair becomes a depth map
 *     VLM_ZEPH_GetDisparityData                          the map and its blob, which may be stored with the photo
 *     VLM_ZEPH_Process                                   as often as the focus or the blur changes
 *     VLM_ZEPH_Reset
 *   VLM_ZEPH_Uninit
 *
 * A handle serves one thread at a time; different handles may work at once. The caller owns every image and record
 * that it passes, and none is used after the call returns. Unless a function says otherwise it returns POK,
 * PERR_INVALID_ARG for a null handle or pointer, or PERR_NO_MEMORY. */
#ifndef ZEPHLENS_H_
#define ZEPHLENS_H_

#include <stdint.h>

#if defined(__GNUC__)
#define ZEPH_API __attribute__((visibility("default")))
#else
#define ZEPH_API
#endif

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

/* ---- Lifecycle --------------------------------------------------------------------------------------------------- */

typedef struct VozirevSession* ZephHandle;

/** What a handle is for. The strong modes blur up to six times as much, at a lower working resolution. */
enum {
  ZEPH_MODE_CAPTURE = 1, /**< Computes depth and refocuses with it. */
  ZEPH_MODE_REFOCUS = 2, /**< Only refocuses, from stored DisparityData. */
  ZEPH_MODE_CAPTURE_STRONG = 3,
  ZEPH_MODE_REFOCUS_STRONG = 4
};

typedef struct VersionInfo {
  int64_t i64Codebase;
  int64_t i64Major;
  int64_t i64Minor;
  int64_t i64Build;
  const char* pVersionText;
  const char* pBuildDate;
  const char* pLegalNotice;
} VersionInfo;

/** Creates a handle for one of the ZEPH_MODE_ values (else PERR_INVALID_ARG). After a failure `*handle` is null.
 *  It loads the OpenCL driver for the portrait segmentation. Without a driver it still succeeds, and only
 *  VLM_ZEPH_CalcDisparityData on a capture with a face fails, with -1. */
ZEPH_API ZephResult VLM_ZEPH_Init(ZephHandle* handle, int32_t mode);

/** As VLM_ZEPH_Init. Camera mode 2 corrects the main camera's lens distortion; see VLM_ZEPH_SetDistortionCoef. */
ZEPH_API ZephResult VLM_ZEPH_InitEx(ZephHandle* handle, int32_t mode, int32_t cameraMode);

/** Frees everything that the handle owns and clears `*handle`. Always POK, also for null. */
ZEPH_API ZephResult VLM_ZEPH_Uninit(ZephHandle* handle);

/** Forgets the picture. Call it between pictures: the renderer keeps the first map that it saw until then. It also
 *  sets the capture mode to VLM_ZEPH_LLS_MODE and clears the HDR rectangle; the calibration and other settings stay. */
ZEPH_API ZephResult VLM_ZEPH_Reset(ZephHandle handle);

/** A static record. */
ZEPH_API const VersionInfo* VLM_ZEPH_GetVersion(void);

/** For the whole process. 0, the default, silences the interface; 1 logs calls and their times; 2 adds details. The
 *  engine's stage lines and the decoded calibration are logged at every level. */
ZEPH_API ZephResult VLM_ZEPH_SetLogLevel(int32_t level);

/** Chooses the built-in distortion of camera mode 2: 36 (the default) or 37; other ids have none. Call it before
 *  VLM_ZEPH_SetCaliData. */
ZEPH_API ZephResult VLM_ZEPH_SetProjectId(ZephHandle handle, int32_t id);

/** The default project id, 36, whatever any handle was told. */
ZEPH_API int64_t VLM_ZEPH_GetProjectId(void);

/* ---- Cameras ----------------------------------------------------------------------------------------------------- */

/** The room for entries in the lists of cameras, calibrations and images. Only the counted ones are read. */
#define ZEPH_MAX_LIST_ENTRIES 16

/** The part of each sensor that the images show, in sensor pixels before any scaling. */
typedef struct CameraImageInfo {
  int32_t i32MainWidth_CropNoScale;
  int32_t i32MainHeight_CropNoScale;
  int32_t i32AuxWidth_CropNoScale;
  int32_t i32AuxHeight_CropNoScale;
} CameraImageInfo;

/** The camera module's 760-byte stereo calibration; see docs/calibration.md. Shorter is padded, longer is cut. */
typedef struct CalibrationData {
  const void* pCalibData;
  int32_t i32CalibDataSize;
} CalibrationData;

/** Camera pairs. Types 3 to 5 all mean the depth camera, 6 to 8 infrared, and any other the colour pair. */
enum { ZEPH_CAMERA_COLOR = 1, ZEPH_CAMERA_DEPTH = 3, ZEPH_CAMERA_IR = 6 };

typedef struct CameraCropInfo {
  int32_t lLeftWidth_CropNoScale;
  int32_t lLeftHeight_CropNoScale;
  int32_t lRightWidth_CropNoScale;
  int32_t lRightHeight_CropNoScale;
  int32_t i32CameraType; /**< A ZEPH_CAMERA_ value. */
} CameraCropInfo;

typedef struct MultiCameraImageInfo {
  int64_t lImgCropinfoNum;
  const CameraCropInfo* pCropInfo[ZEPH_MAX_LIST_ENTRIES];
} MultiCameraImageInfo;

typedef struct CameraCalibration {
  const void* pCalibData;
  int32_t i32CalibDataSize;
  int32_t i32CalType; /**< A ZEPH_CAMERA_ value. */
} CameraCalibration;

typedef struct MultiCalibrationData {
  int64_t lCalDataNum;
  const CameraCalibration* pCalData[ZEPH_MAX_LIST_ENTRIES];
} MultiCalibrationData;

/** Needed before the first depth computation, which hands the cameras' set-up to the engine once and for all. */
ZEPH_API ZephResult VLM_ZEPH_SetCameraImageInfo(ZephHandle handle, const CameraImageInfo* info);

/** Needed before the first depth computation. A blob that does not decode gives the decoder's non-zero code. */
ZEPH_API ZephResult VLM_ZEPH_SetCaliData(ZephHandle handle, const CalibrationData* data);

/** VLM_ZEPH_SetCameraImageInfo for a colour pair and a depth camera. */
ZEPH_API ZephResult VLM_ZEPH_SetMultiCameraImageInfo(ZephHandle handle, const MultiCameraImageInfo* cameras);

/** VLM_ZEPH_SetCaliData for a colour pair and a depth camera, whose entry has at least 316 bytes. */
ZEPH_API ZephResult VLM_ZEPH_SetMultiCaliData(ZephHandle handle, const MultiCalibrationData* calibrations);

/** Distortion profiles for camera mode 2. Call it after VLM_ZEPH_SetCaliData, which installs the built-in ones. */
ZEPH_API ZephResult VLM_ZEPH_SetDistortionCoef(ZephHandle handle, const float mainCamera[11],
                                               const float auxCamera[11]);

/** The image sizes at which the cameras were calibrated; 0 without a calibration. Any output may be null. */
ZEPH_API ZephResult VLM_ZEPH_GetImageSizeInCalibration(ZephHandle handle, int32_t* mainWidth, int32_t* mainHeight,
                                                       int32_t* auxWidth, int32_t* auxHeight);

/** How the device is held, in quarter turns from 0 to 3 (others are ignored). It orients body detection. */
ZEPH_API ZephResult VLM_ZEPH_SetCameraRoll(ZephHandle handle, int32_t quarterTurns);

/* ---- Depth ------------------------------------------------------------------------------------------------------- */

typedef struct FaceInfo {
  /** Where the auxiliary camera lies as seen in the main image: 0 right, 90 above, 180 left, 270 below. Any other
   *  value means a diagonal baseline. */
  int32_t i32ImgDegree;
  const ZephRect* pFaceRects;  /**< In main-image pixels. A face that reaches the right or bottom edge is dropped. */
  const int32_t* pFaceOrients; /**< 1 upright; 2, 3 and 4 turned by 90, 270 and 180 degrees. */
  int32_t i32FaceNum;          /**< At most 10 are read. Faces that the library finds itself take their place; where
                                *   one lies on a given face, the given orientation stands. */
} FaceInfo;

/** Images beside the main one. Types 1 to 3 all mean colour. */
enum { ZEPH_IMAGE_COLOR = 1, ZEPH_IMAGE_DEPTH = 4, ZEPH_IMAGE_IR = 5 };

typedef struct AuxImage {
  int32_t lImageType; /**< A ZEPH_IMAGE_ value. */
  const PlaneImage* pImage;
} AuxImage;

typedef struct AuxImageList {
  int64_t lImgNum;
  const AuxImage* pImages[ZEPH_MAX_LIST_ENTRIES];
} AuxImageList;

/** The depth of one picture. Store the image's rows and the blob's bytes to refocus it later. */
typedef struct DisparityData {
  PlaneImage stDepthImage; /**< GRAY, smaller than the picture. Near is dark and far is bright. */
  uint8_t* pBlobData;      /**< Opaque. */
  int32_t i32BlobDataSize;
} DisparityData;

/** Computes the depth of a pair that is all NV21 or all NV12, on a handle of a capture mode. PERR_GENERAL when the
 *  cameras are not set up. Once the handle has refocused a picture, a run that takes over four seconds ends with
 *  PERR_TIME_EXCEEDED. A capture with a face needs OpenCL, and gives -1 without it. The first such capture also builds
 *  the device programs, which takes seconds unless the driver has them cached. */
ZEPH_API ZephResult VLM_ZEPH_CalcDisparityData(ZephHandle handle, const PlaneImage* mainImage,
                                               const PlaneImage* auxImage, const FaceInfo* faces);

/** The same with a list that holds the auxiliary image, and may hold a depth camera's GRAY16 depth and infrared images.
 *  Without that camera's calibration, or when its images cannot be aligned, stereo alone decides. */
ZEPH_API ZephResult VLM_ZEPH_CalcMultiDisparityData(ZephHandle handle, const PlaneImage* mainImage,
                                                    const AuxImageList* auxImages, const FaceInfo* faces);

/** The result of the last depth computation; before the first one, an empty map. The handle owns its pixels and its
 *  blob, which stay valid until the next call of this function or VLM_ZEPH_Uninit. */
ZEPH_API ZephResult VLM_ZEPH_GetDisparityData(ZephHandle handle, DisparityData* data);

/** Non-zero (the default) has depth computations keep the portrait segmentation. */
ZEPH_API ZephResult VLM_ZEPH_SetKeepSeg(ZephHandle handle, int64_t bKeepSeg);

/* ---- Refocus and effects ----------------------------------------------------------------------------------------- */

typedef struct VozirevParam {
  ZephPoint ptFocus;      /**< In source pixels. */
  int32_t lBlurIntensity; /**< 0 (no blur) to 100. */
} VozirevParam;

typedef struct SpotParam {
  int32_t i32SpotA; /**< How far below white a light counts as a spot: 0 to 5, at first 3. */
  int32_t i32SpotB; /**< How much a spot stands out: 0 to 255; at first 5, too little to draw discs. Try 128. */
} SpotParam;

/** For VLM_ZEPH_SetVozirevEffectMode. Shaped spots combine with spin only. */
enum { ZEPH_EFFECT_NONE = 0, ZEPH_EFFECT_ART_BOKEH = 1, ZEPH_EFFECT_SPIN = 2, ZEPH_EFFECT_ZOOM = 4 };

/** Renders `source` with a shallow depth of field into `destination`, of the same size. Both are NV21 or NV12, or BGR24
 *  or RGB24, and they may be the same image. PERR_NO_REFOCUS when the scene needs no blur. After any failure the
 *  destination is untouched or holds the source. A blob with an HDR rectangle has the result cropped to it and resized
 * as by VLM_ZEPH_ProcessAutoScale; a rectangle outside the picture gives PERR_INVALID_ARG and the uncropped result. */
ZEPH_API ZephResult VLM_ZEPH_Process(ZephHandle handle, const DisparityData* data, const PlaneImage* source,
                                     const VozirevParam* param, PlaneImage* destination);

/** As VLM_ZEPH_Process, with the result resized to the destination, which is NV21 or NV12. */
ZEPH_API ZephResult VLM_ZEPH_ProcessAutoScale(ZephHandle handle, const DisparityData* data, const PlaneImage* source,
                                              const VozirevParam* param, PlaneImage* destination);

/** Non-zero makes VLM_ZEPH_Process skip the refocus and the effects, and only crop and resize. */
ZEPH_API ZephResult VLM_ZEPH_SetProcessMode(ZephHandle handle, int32_t mode);

/** A non-zero `bDOFChange` lets `i32Level` (0 to 100) set the depth of field. */
ZEPH_API ZephResult VLM_ZEPH_SetDOFRangeParam(ZephHandle handle, int64_t bDOFChange, int32_t i32Level);

/** A sum of ZEPH_EFFECT_ values; 5 and more give PERR_UNSUPPORTED.
 *
 *  Spin and zoom keep the subject only when the focus lies within the box round the faces that the depth map knows:
 *  then they blur the refocused background alone, spin about the picture's centre. With any other focus they take the
 *  whole source and the refocus is lost; only the middle round the focus point escapes, whatever its depth. Zoom leaves
 *  a disc sharp whose radius is a quarter of the picture's shorter side; spin turns by a quarter of its angle out to
 *  3/20 of that side and by its whole angle beyond 3/8 of it. A subject that reaches further, such as the top of a tall
 *  one, is smeared. */
ZEPH_API ZephResult VLM_ZEPH_SetVozirevEffectMode(ZephHandle handle, int32_t mode);

/** The strength of spin and zoom, 0 to 100. */
ZEPH_API ZephResult VLM_ZEPH_SetVozirevEffectIntensity(ZephHandle handle, int32_t level);

/** Recorded, but without effect. `size` must be 8. */
ZEPH_API ZephResult VLM_ZEPH_SetRealBlurParam(ZephHandle handle, int32_t first, int32_t second, const void* data,
                                              int32_t size);

/** Tunes the light spots. */
ZEPH_API ZephResult VLM_ZEPH_SetSpotParam(ZephHandle handle, const SpotParam* param);

/** Non-zero paints spots in the brightness of their light. Under bokeh type 1, coloured lights become spots too. */
ZEPH_API ZephResult VLM_ZEPH_SetColorSpotable(ZephHandle handle, int64_t enable);

/** Type 1 selects the render path of the strong modes in every mode. */
ZEPH_API ZephResult VLM_ZEPH_SetBokehType(ZephHandle handle, int32_t type);

/** The shape of the light spots under ZEPH_EFFECT_ART_BOKEH: GRAY, 71 x 71 or 142 x 142. It is copied; a shape of
 *  another size is kept, but the spots keep their former shape. */
ZEPH_API ZephResult VLM_ZEPH_SetArtBokehMask(ZephHandle handle, const PlaneImage* shape);

/** Turns that shape by 0, 1 or 2 quarter turns; any other value means 3. */
ZEPH_API ZephResult VLM_ZEPH_SetArtBokehDegree(ZephHandle handle, int32_t quarterTurns);

/** Not a result code: non-zero when the last refocus found light spots; 0 for a null handle. */
ZEPH_API int64_t VLM_ZEPH_GetArtBokehState(ZephHandle handle);

/** The thresholds behind that state, at most 30, 100 and 5 (else PERR_INVALID_ARG); at first 10, 60 and 3. */
ZEPH_API ZephResult VLM_ZEPH_SetArtBokehStateParam(ZephHandle handle, int32_t i32ShineTh0, int32_t i32ShineTh1,
                                                   int32_t i32ShineTh2);

/** Measures of the area and of the number of light spots in the last refocus. Either output may be null. */
ZEPH_API ZephResult VLM_ZEPH_GetArtBokehStateParam(ZephHandle handle, int32_t* shineVal1, int32_t* shineVal2);

/* ---- Capture policy ---------------------------------------------------------------------------------------------- */

/* VLM_ZEPH_GetDisparityData writes these settings into the blob, and refocusing takes them from there. */

enum { VLM_ZEPH_NORMAL_MODE = 0, VLM_ZEPH_LLS_MODE = 2, VLM_ZEPH_HDR_MODE = 3 };

typedef struct CaptureParam {
  int32_t mDeviceMode;
  int32_t mISO;
} CaptureParam;

typedef ZephRect HDRRect;

/** Tells the depth computation what kind of picture it gets. VLM_ZEPH_LLS_MODE (low light) takes effect, yet returns
 *  PERR_UNSUPPORTED. */
ZEPH_API ZephResult VLM_ZEPH_SetCaptureMode(ZephHandle handle, int32_t mode);

/** Sets the strength of the grain. */
ZEPH_API ZephResult VLM_ZEPH_SetCaptureParam(ZephHandle handle, const CaptureParam* param);

/** Non-zero adds grain to blurred areas, so that they match the noise of the sharp ones. */
ZEPH_API ZephResult VLM_ZEPH_SetNoiseOnOff(ZephHandle handle, int64_t enable);

/** The part of the picture to which VLM_ZEPH_Process crops its result. Null changes nothing. */
ZEPH_API ZephResult VLM_ZEPH_SetHDRCaptureParam(ZephHandle handle, const HDRRect* rect);

/* ---- Low light --------------------------------------------------------------------------------------------------- */

#define ZEPH_MAX_FRAMES 12

typedef struct LowLightFrameSet {
  int64_t lFrameNum;    /**< 2 to ZEPH_MAX_FRAMES. */
  int32_t i32refImgnum; /**< The frame onto which the others are merged; negative lets the library choose. */
  PlaneImage* pImages[ZEPH_MAX_FRAMES]; /**< Of one size and format. */
} LowLightFrameSet;

typedef struct LowLightCaptureInfo {
  ZephPoint ptFocus;           /**< The subject, in the reference frame. */
  int32_t i32Intensity;        /**< Noise reduction, 0 to 100. */
  int32_t i32LightIntensity;   /**< Brightening, 0 to 100. */
  int32_t i32SharpenIntensity; /**< 0 to 100. */
  int32_t i32CurrentISO;
} LowLightCaptureInfo;

/** Merges a burst into `destination`, which has the frames' size and is none of them. The frames are used as scratch:
 *  their pixels are lost. `data` may be null; with it, the subject is told from the background. */
ZEPH_API ZephResult VLM_ZEPH_Enhancement(ZephHandle handle, const LowLightFrameSet* frames, PlaneImage* destination,
                                         const DisparityData* data, const LowLightCaptureInfo* capture);

#ifdef __cplusplus
}
#endif

#endif /* ZEPHLENS_H_ */
