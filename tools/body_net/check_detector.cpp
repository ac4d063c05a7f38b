// Runs the library's body detector on pictures that measure.py writes, and prints what it finds, one line each: the
// file, then left, top, right, bottom and score of every body. A picture file is its width and height (two
// little-endian 32-bit integers), then its NV21 planes without padding. The detector looks at the whole frame, upright,
// as the library's depth jobs run it.
#include <cstdio>
#include <optional>
#include <vector>

#include "detect/body/body_detect.h"
#include "pictures/nv21_file.h"

int main(int argc, char** argv) {
  using namespace zeph;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PICTURE...\n", argv[0]);
    return 2;
  }
  BodyDetEngine* engine = nullptr;
  if (BodyDet_Create(nullptr, engine) != POK) return 1;
  BodyDet_SetOrientation(engine, kBodyTurn0);
  for (int index = 1; index < argc; ++index) {
    std::vector<uint8_t> file = tools::ReadBytes(argv[index]);
    std::optional<PlaneImage> image = tools::Nv21Picture(file);
    if (!image) continue;
    BodyDetResult bodies;
    if (BodyDet_Detect(nullptr, engine, &*image, kBodyFullFrame, &bodies) != POK) continue;
    std::printf("%s", argv[index]);
    for (int body = 0; body < bodies.count; ++body) {
      const Rect& box = bodies.rects[body];
      std::printf(" %d %d %d %d %.3f", box.left, box.top, box.right, box.bottom, bodies.scores[body]);
    }
    std::printf("\n");
  }
  BodyDet_Release(nullptr, engine);
  return 0;
}
