// The entry point of every harness, which libFuzzer and the replay program call.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeph::fuzz::QuietLibrary();
  zeph::fuzz::FuzzInput input(data, size);
  zeph::fuzz::FuzzOne(input);
  return 0;
}
