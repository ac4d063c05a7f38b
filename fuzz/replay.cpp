// Replays inputs without libFuzzer: each argument is a file, or a folder whose files are all run, in name order. A
// fault shows as the sanitizer's report or a crash; a clean run prints how many inputs it replayed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "harness.h"

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& argument) {
  if (!std::filesystem::is_directory(argument)) return {argument};
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argument)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::filesystem::path& file : InputsOf(argv[i])) {
      std::ifstream stream(file, std::ios::binary);
      if (!stream) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      // Of exactly the input's size, so that the address sanitizer sees any read beyond it.
      const std::vector<uint8_t> input{std::istreambuf_iterator<char>(stream), {}};
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}

extern "C" {

/// OpenCV's threads (from TBB) and the OpenCL driver are not instrumented, so the sanitizer sees only part of their
/// synchronisation. The driver keeps its memory until the process ends.
[[gnu::visibility("default")]] const char* __tsan_default_suppressions() {
  return "race:libopencv_core\nrace:libopencv_imgproc\nrace:libtbb\nrace:libpocl\nrace:libLLVM\ndeadlock:"
         "libpocl\nmutex:libpocl\n";
}

[[gnu::visibility("default")]] const char* __lsan_default_suppressions() { return "leak:libpocl\nleak:libLLVM\n"; }
}
