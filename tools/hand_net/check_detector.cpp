// Runs the library's hand detector on pictures that measure.py writes, and prints what it finds, one line each:
// the file, then left, top, right, bottom and score of every hand. A picture file is its width and height (two
// little-endian 32-bit integers), then its NV21 planes without padding. With a weights file, the detector uses those
// weights instead of the built-in ones.
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "detect/hand/hand_detector.h"
#include "detect/hand/hand_net.h"
#include "pictures/nv21_file.h"

int main(int argc, char** argv) {
  using namespace zeph;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WEIGHTS.bin|- PICTURE...\n", argv[0]);
    return 2;
  }
  std::vector<float> weights(HandNet_BuiltInWeights().begin(), HandNet_BuiltInWeights().end());
  if (std::string_view(argv[1]) != "-") {
    const std::vector<uint8_t> bytes = tools::ReadBytes(argv[1]);
    if (bytes.size() != weights.size() * sizeof(float)) {
      std::fprintf(stderr, "%s does not hold %zu weights\n", argv[1], weights.size());
      return 1;
    }
    std::memcpy(weights.data(), bytes.data(), bytes.size());
  }
  HandDetEngine* engine = nullptr;
  if (VHD_CreateWithNet(nullptr, 10, HandNet_BuiltInDescription(), weights, &engine) != POK) return 1;
  for (int index = 2; index < argc; ++index) {
    std::vector<uint8_t> file = tools::ReadBytes(argv[index]);
    std::optional<PlaneImage> image = tools::Nv21Picture(file);
    if (!image) continue;
    HandDetResult hands;
    if (VHD_Detect(engine, &*image, 0, 0xFFFFFFFE, nullptr, &hands) != POK) continue;
    std::printf("%s", argv[index]);
    for (int hand = 0; hand < hands.count; ++hand) {
      const Rect& box = hands.rects[hand];
      std::printf(" %d %d %d %d %.3f", box.left, box.top, box.right, box.bottom, hands.scores[hand]);
    }
    std::printf("\n");
  }
  VHD_Release(&engine);
  return 0;
}
