// Runs the library's face detector on pictures that measure.py writes, and prints what it finds, one line each: the
// file, then left, top, right, bottom and orientation code of every face. A picture file is its width and height (two
// little-endian 32-bit integers), then its NV21 planes without padding. The detector searches all four rotations, as
// the library runs it, with the built-in models.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "detect/face/face_detector.h"

namespace {

std::vector<uint8_t> Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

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
    std::vector<uint8_t> file = Read(argv[index]);
    int32_t size[2] = {};
    if (file.size() < sizeof(size)) continue;
    std::memcpy(size, file.data(), sizeof(size));
    const int64_t area = int64_t{size[0]} * size[1];
    if (size[0] < 2 || size[1] < 2 || file.size() != sizeof(size) + static_cast<size_t>(area + area / 2)) continue;
    uint8_t* luma = file.data() + sizeof(size);
    PlaneImage image{PIXEL_NV21, size[0], size[1], {luma, luma + area}, {size[0], size[0]}};
    std::array<Rect, kMostFaces> rects;
    std::array<int32_t, kMostFaces> codes;
    FaceDetResult found{rects.data(), 0, codes.data()};
    if (VFD_StillImageFaceDetection(engine.get(), &image, &found) != POK) continue;
    std::printf("%s", argv[index]);
    for (int face = 0; face < found.count; ++face)
      std::printf(" %d %d %d %d %d", rects[face].left, rects[face].top, rects[face].right, rects[face].bottom,
                  codes[face]);
    std::printf("\n");
  }
  return 0;
}
