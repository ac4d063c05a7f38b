#include "api/debug/dumps.h"

#include <bit>
#include <cstdarg>
#include <initializer_list>

#include "api/debug/files.h"
#include "api/debug/ini_file.h"
#include "api/image_helpers.h"

namespace zeph {
namespace {

/// Formatted text of a path's length. Text that does not fit becomes empty, which names no file.
class Path {
 public:
  [[gnu::format(printf, 2, 3)]] explicit Path(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (std::cmp_greater(std::vsnprintf(text_, sizeof text_, format, args), kIniMaxText)) text_[0] = '\0';
    va_end(args);
  }

  operator const char*() const { return text_; }

 private:
  char text_[kIniMaxText + 1] = {};
};

const char* Prefix(const DumpTarget& target) { return target.right ? "VLMZEPHRIGHT" : "VLMZEPH"; }

Path StampedPath(const DumpTarget& target, const char* ending) {
  return Path("%s/%s_%lld%s", target.folder, Prefix(target), static_cast<long long>(target.stamp), ending);
}

Path ImagePath(const DumpTarget& target, const char* prefix, int index, const PlaneImage& image, const char* ending) {
  return Path("%s/%s_%lld_%d_%dX%d%s", target.folder, prefix, static_cast<long long>(target.stamp), index,
              image.i32Width, image.i32Height, ending);
}

Result DumpNamedImage(const DumpTarget& target, const char* prefix, int index, const PlaneImage& image) {
  char extension[32];
  ZEPH_GetFormatExt(ZEPH_GetImageType(image.u32Format), extension, sizeof extension);
  return ZEPH_DumpImage(&image, ImagePath(target, prefix, index, image, extension));
}

template <typename Write>
Result WriteFile(const char* path, Write write) {
  const Owned<FILE> file = File_Open(path, "wb");
  if (!file) return PERR_GENERAL;
  RETURN_IF_FAILED(CatchAsResult([&] { return write(file.get()); }));
  return File_Flush(file.get()) ? POK : PERR_GENERAL;
}

template <typename Fill>
Result WriteStore(const char* path, Fill fill) {
  IniFile store;
  if (!IniFile_Open(store, path)) return PERR_GENERAL;
  fill(store);
  return !store.modified || IniFile_Save(store) ? POK : PERR_GENERAL;
}

void SetKeys(IniFile& store, const char* section, std::initializer_list<std::pair<const char*, int32_t>> keys) {
  for (const auto& [key, value] : keys) IniFile_SetInt(store, section, key, value);
}

Result FirstFailure(std::initializer_list<Result> results) {
  for (const Result result : results) RETURN_IF_FAILED(result);
  return POK;
}

/// The last row's padding is written as zeros, as the caller's plane may end before it.
void WritePlane(FILE* file, ConstView<uint8_t> plane) {
  if (plane.empty()) return;
  std::fwrite(plane.data, 1, (plane.height - 1) * plane.pitch + plane.width, file);
  for (ptrdiff_t x = plane.width; x < plane.pitch; ++x) std::fputc(0, file);
}

}  // namespace

Result ZEPH_DumpImage(const PlaneImage* image, const char* path) {
  if (!image || !path) return PERR_INVALID_ARG;
  return WriteFile(path, [&](FILE* file) {
    if (ZEPH_GetImageType(image->u32Format) == 0 || !PlaneImage_IsValid(*image)) return PERR_GENERAL;
    for (int plane = 0; plane < 3; ++plane) WritePlane(file, PlaneImage_Plane(*image, plane));
    return POK;
  });
}

Result ZEPH_DumpCropSize(const char* path, const CameraSetup& cameras) {
  return WriteStore(path, [&](IniFile& store) {
    SetKeys(store, "0",
            {{"i32MainWidth_CropNoScale", cameras.i32MainWidth_CropNoScale},
             {"i32MainHeight_CropNoScale", cameras.i32MainHeight_CropNoScale},
             {"i32AuxWidth_CropNoScale", cameras.i32AuxWidth_CropNoScale},
             {"i32AuxHeight_CropNoScale", cameras.i32AuxHeight_CropNoScale}});
  });
}

Result ZEPH_DumpCalibration(const char* path, const StereoCalibParams& calibration) {
  const auto values = std::bit_cast<std::array<float, 30>>(calibration);
  return WriteFile(path, [&](FILE* file) {
    for (size_t i = 0; i < values.size(); ++i) std::fprintf(file, "%s%f", i == 0 ? "" : "\r\n", values[i]);
  });
}

Result ZEPH_DumpMetadata(const char* path, const CaptureMetadata& metadata, const char* section,
                         std::optional<int32_t> blurIntensity) {
  if (!section) return PERR_INVALID_ARG;
  return WriteStore(path, [&](IniFile& store) {
    SetKeys(store, section,
            {{"ptFocus_x", metadata.ptFocus.x},
             {"ptFocus_y", metadata.ptFocus.y},
             {"bFocusRectValid", metadata.bFocusRectValid},
             {"rtFocus_left", metadata.rtFocus.left},
             {"rtFocus_top", metadata.rtFocus.top},
             {"rtFocus_right", metadata.rtFocus.right},
             {"rtFocus_bottom", metadata.rtFocus.bottom},
             {"i32SceneMode", metadata.i32SceneMode},
             {"i32LowlightISO", metadata.i32LowlightISO},
             {"i32CameraRoll", metadata.i32CameraRoll}});
    if (blurIntensity) IniFile_SetInt(store, section, "i32BlurIntensity", *blurIntensity);
    IniFile_SetInt(store, section, "facenum", metadata.facenum);
    for (int face = 0; face < std::min(metadata.facenum, kMaxCaptureBoxes); ++face) {
      const Rect& box = metadata.faceRects[face];
      SetKeys(store, Path("%s_face_%d", section, face),
              {{"left", box.left},
               {"top", box.top},
               {"right", box.right},
               {"bottom", box.bottom},
               {"orient", metadata.faceOrients[face]}});
    }
  });
}

Result ZEPH_DumpCropSizeFile(const DumpTarget& target, const CameraSetup& cameras) {
  return ZEPH_DumpCropSize(StampedPath(target, "_cropsize.txt"), cameras);
}

Result ZEPH_DumpDisparityInputs(const DumpTarget& target, const PlaneImage& mainImage, const PlaneImage& auxImage,
                                const CaptureMetadata& metadata, const CameraSetup& cameras) {
  const char* prefix = Prefix(target);
  return FirstFailure({
      DumpNamedImage(target, prefix, 0, mainImage),
      DumpNamedImage(target, prefix, 1, auxImage),
      ZEPH_DumpMetadata(ImagePath(target, prefix, 0, mainImage, "_disparity_metadata.txt"), metadata, "0", {}),
      ZEPH_DumpCalibration(StampedPath(target, "_zephpair_cali_decoded.txt"), cameras.stCaliParams),
      ZEPH_DumpCropSizeFile(target, cameras),
  });
}

Result ZEPH_DumpVozirevInputs(const DumpTarget& target, const PlaneImage& source, const CaptureMetadata& metadata,
                              std::span<const uint8_t> record, const VozirevParam& param) {
  const auto writeRecord = [&](FILE* file) { std::fwrite(record.data(), 1, record.size(), file); };
  return FirstFailure({
      DumpNamedImage(target, target.right ? "VLMZEPHRIGHT_Vozirev" : "VLMZEPH_Vozirev", 0, source),
      ZEPH_DumpMetadata(ImagePath(target, Prefix(target), 0, source, "_metadata.txt"), metadata, "0",
                        param.lBlurIntensity),
      record.empty() ? Result{POK} : WriteFile(ImagePath(target, Prefix(target), 0, source, ".disp"), writeRecord),
  });
}

}  // namespace zeph
