// Runs the library's hand segmentation net on crops that measure.py writes: each file holds 288 x 288 pixels of
// B, G, R bytes, and gets a file beside it, with ".mask" appended, of the 288 x 288 mask bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/segment/models.h"
#include "detect/segment/seg_net.h"

int main(int argc, char** argv) {
  using namespace zeph;
  Owned<SegNetCtx> net;
  if (SegNet_Create(nullptr, kHandSegModelId, SegNet_GetModel958Loader(), net) != POK) {
    std::fprintf(stderr, "cannot create the hand segmentation net\n");
    return 1;
  }
  const size_t pixels = size_t{kHandMaskNetInterface.side} * kHandMaskNetInterface.side;
  for (int index = 1; index < argc; ++index) {
    std::ifstream in(argv[index], std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> mask(pixels);
    if (image.size() != 3 * pixels || SegNet_Process(net.get(), image.data(), static_cast<uint32_t>(image.size()),
                                                     mask.data(), static_cast<uint32_t>(mask.size())) != POK) {
      std::fprintf(stderr, "%s: not processed\n", argv[index]);
      return 1;
    }
    std::ofstream(std::string(argv[index]) + ".mask", std::ios::binary)
        .write(reinterpret_cast<const char*>(mask.data()), static_cast<std::streamsize>(mask.size()));
  }
  return 0;
}
