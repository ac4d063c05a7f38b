// Runs the library's face detector on pictures that measure.py writes, and prints what it finds, one line each: the
// file, then left, top, right, bottom and orientation code of every face. A picture file is its width and height (two
// little-endian 32-bit integers), then its NV21 planes without padding. The detector searches all four rotations, as
// the library runs it, with the built-in models.
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "detect/face/face_detector.h"
#include "pictures/nv21_file.h"

int main(int argc, char** argv) {
  using namespace zeph;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PICTURE...\n", argv[0]);
    return 2;
  }
  constexpr int kMostFaces = 5;
  Owned<VFD_Engine> engine;
  if (VFD_InitialFaceEngine(nullptr, engine, 8, 16, kMostFaces) != POK) return 1;
  for (int index = 1; index < argc; ++index) {
    std::vector<uint8_t> file = tools::ReadBytes(argv[index]);
    std::optional<PlaneImage> image = tools::Nv21Picture(file);
    if (!image) continue;
    std::array<Rect, kMostFaces> rects;
    std::array<int32_t, kMostFaces> codes;
    FaceDetResult found{rects.data(), 0, codes.data()};
    if (VFD_StillImageFaceDetection(engine.get(), &*image, &found) != POK) continue;
    std::printf("%s", argv[index]);
    for (int face = 0; face < found.count; ++face)
      std::printf(" %d %d %d %d %d", rects[face].left, rects[face].top, rects[face].right, rects[face].bottom,
                  codes[face]);
    std::printf("\n");
  }
  return 0;
}
