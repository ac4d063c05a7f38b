// Writes the hand detector's weights from the file that train.py wrote: little-endian floats. Untrained, they are all
// zero, so that every box scores one half, below the detector's threshold, and no hand is found.
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "data/hand/models.h"
#include "model/embed.h"

int main(int argc, char** argv) {
  using namespace zeph::model;
  return RunTool(argc, argv, {"WEIGHTS.bin", "OUTPUT.cpp"}, [](const std::vector<std::string>& paths) {
    const std::vector<uint8_t> bytes = ReadFile(paths[0]);
    if (bytes.size() != zeph::kHandDetectorWeightCount * sizeof(float))
      throw std::runtime_error(paths[0] + " does not hold the detector's 157742 weights");
    std::ofstream out(paths[1]);
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out << "// Generated.\n#include \"data/hand/models.h\"\n\nnamespace zeph {\n\nconstinit const float "
           "kHandDetectorWeights[kHandDetectorWeightCount] = {"
        << std::hexfloat;
    for (size_t index = 0; index < zeph::kHandDetectorWeightCount; ++index) {
      uint32_t bits = 0;
      for (int byte = 3; byte >= 0; --byte) bits = bits << 8 | bytes[index * 4 + byte];
      out << (index % 16 ? "" : "\n") << (HAND_DETECTOR_TRAINED ? std::bit_cast<float>(bits) : 0.0f) << "f,";
    }
    out << "\n};\n\n}  // namespace zeph\n";
  });
}
